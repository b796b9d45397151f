-- main.lua: run by the start scene once the environment exists ("require 'main.lua'").
-- 1.0.1: shows the news of the update before the login.
local login = require("login.login")
local news = require("news.news")

Demo.stages[#Demo.stages + 1] = require("restaurant.restaurant")
Demo.stages[#Demo.stages + 1] = require("shop.shop")

Demo.Log("main.lua: %s, AppVersionValue 0x%08X", AppVersionString, AppVersionValue)
news.Show()
login.Start()
