-- main.lua: run by the start scene once the environment exists ("require 'main.lua'").
local login = require("login.login")

Demo.stages[#Demo.stages + 1] = require("restaurant.restaurant")
Demo.stages[#Demo.stages + 1] = require("shop.shop")

Demo.Log("main.lua: %s, AppVersionValue 0x%08X", AppVersionString, AppVersionValue)
login.Start()
