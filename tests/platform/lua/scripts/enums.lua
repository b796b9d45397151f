-- Enumerations are numbers, also reachable as CS.<Class>.<Enum>.<Member>.

test("enum members are their fixed numbers", function()
    eq(CS.LuaProbe.Mode.Off, 0)
    eq(CS.LuaProbe.Mode.Slow, 1)
    eq(CS.LuaProbe.Mode.Fast, 5)
    eq(CS.RectTransform.Axis.Vertical, 1)
end)

test("top-level enums hang off CS", function()
    eq(CS.ProbeLevel.Low, 1)
    eq(CS.ProbeLevel.High, 10)
    eq(CS.Mode, nil, "nested enums are not top-level")
end)

test("enum fields and results are numbers", function()
    local p = NewProbe()
    eq(p.mode, 0)
    p.mode = CS.LuaProbe.Mode.Fast
    eq(p.mode, 5)
    eq(math.type(p:CurrentMode()), "integer")
    truthy(p:IsMode(5), "a plain number is accepted")
    p.mode = 1
    truthy(p:IsMode(CS.LuaProbe.Mode.Slow), "and so is the member")
end)

test("enum tables are read-only and reject unknown members", function()
    raises(function() return CS.LuaProbe.Mode.Medium end, "LuaProbe.Mode has no member 'Medium'")
    raises(function() CS.LuaProbe.Mode.Off = 3 end, "LuaProbe.Mode is read-only")
    eq(CS.LuaProbe.Mode.Off, 0)
end)

test("pairs walks the members", function()
    local n, sum = 0, 0
    for name, value in pairs(CS.LuaProbe.Mode) do
        n = n + 1
        sum = sum + value
        eq(CS.LuaProbe.Mode[name], value)
    end
    eq(n, 3)
    eq(sum, 6)
end)
