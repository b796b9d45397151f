-- Minimal test harness for the binding's script suite: cases register with test(name, fn) and
-- RunTests() returns the number of cases and a list of failure lines.
local cases = {}

function test(name, fn)
    cases[#cases + 1] = {name = name, fn = fn}
end

local function show(v)
    if type(v) == "string" then return string.format("%q", v) end
    return tostring(v)
end

function eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s", what or "value", show(expected), show(actual)), 2)
    end
end

function near(actual, expected, what)
    if type(actual) ~= "number" or math.abs(actual - expected) > 1e-4 then
        error(string.format("%s: expected about %s, got %s", what or "value", show(expected), show(actual)), 2)
    end
end

function truthy(v, what)
    if not v then error((what or "condition") .. " is false", 2) end
end

-- Runs fn, which must fail; the message must contain every given text. Returns the message.
function raises(fn, ...)
    local ok, err = pcall(fn)
    if ok then error("expected an error", 2) end
    err = tostring(err)
    for _, text in ipairs({...}) do
        if not string.find(err, text, 1, true) then
            error(string.format("error %q does not contain %q", err, text), 2)
        end
    end
    return err
end

function RunTests()
    local failures = {}
    for _, c in ipairs(cases) do
        local ok, err = xpcall(c.fn, debug.traceback)
        if not ok then failures[#failures + 1] = c.name .. ": " .. tostring(err) end
    end
    return #cases, failures
end
