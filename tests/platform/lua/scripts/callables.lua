-- A Lua function (or nil) is accepted wherever a typed callable is expected.

test("a function argument is called by the host", function()
    local p = NewProbe()
    p.value = 1
    local got
    eq(p:Emit(function(x) got = x end, 2), 1)
    eq(got, 3.0)
    eq(p:Emit(nil, 2), 0, "nil means no callback")
end)

test("callable fields store and clear functions", function()
    local p = NewProbe()
    local total = 0
    p.onValue = function(x) total = total + x end
    p:EmitStored(1)
    p:EmitStored(1)
    eq(total, 2.0)
    truthy(type(p.onValue) == "function", "reads back as a function")
    p.onValue = nil
    eq(p:EmitStored(1), 0)
end)

test("results of callables come back to the host", function()
    local p = NewProbe()
    eq(p:Ask(function(s) return #s * 2 end, "abc"), 6)
end)

test("an error inside a callable reaches the script that started the call", function()
    local p = NewProbe()
    raises(function() p:Emit(function() error("inside callback") end, 0) end, "inside callback")
    eq(p:Emit(function() end, 0), 1, "the probe still works afterwards")
end)

test("a function that is not one is refused", function()
    local p = NewProbe()
    raises(function() p:Emit(42, 0) end, "LuaProbe.Emit: argument 1 (callback)")
end)

test("the same function stays the same callable", function()
    local p = NewProbe()
    local f = function() end
    p.onValue = f
    truthy(rawequal(p.onValue, f), "the function itself comes back")
end)
