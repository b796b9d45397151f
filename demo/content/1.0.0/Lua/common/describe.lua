-- Lua values as short, stable text for log lines: tables with their keys sorted, strings quoted.
local function describe(value, depth)
    depth = depth or 0
    local kind = type(value)
    if kind == "string" then
        return string.format("%q", value)
    elseif kind ~= "table" then
        return tostring(value)
    elseif depth > 4 then
        return "{...}"
    end
    local n = #value
    local parts = {}
    if n > 0 then
        for i = 1, n do
            parts[#parts + 1] = describe(value[i], depth + 1)
        end
    end
    local keys = {}
    for k in pairs(value) do
        if not (math.type(k) == "integer" and k >= 1 and k <= n) then
            keys[#keys + 1] = k
        end
    end
    table.sort(keys, function(a, b)
        if type(a) == type(b) then return a < b end
        return type(a) == "number"
    end)
    for _, k in ipairs(keys) do
        local name = type(k) == "string" and k:match("^[%a_][%w_]*$") and k or ("[" .. describe(k) .. "]")
        parts[#parts + 1] = name .. "=" .. describe(value[k], depth + 1)
    end
    return "{" .. table.concat(parts, ", ") .. "}"
end

return describe
