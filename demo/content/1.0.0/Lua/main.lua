-- main.lua: run by the start scene once the environment exists ("require 'main.lua'").
local login = require("login.login")

Demo.Log("main.lua: %s, AppVersionValue 0x%08X", AppVersionString, AppVersionValue)
login.Start()
Demo.stages[#Demo.stages + 1] = require("shop.shop")
