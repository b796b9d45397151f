#pragma once
// C interface of the native Lua plug-in. The host resolves these six names from the shared library
// at run time; the declarations here give it the exact function types.
#include <stdint.h>

// The plug-in is built with hidden visibility; only these names leave the library.
#define XLUAPLUS_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

struct lua_State;

// The host's send handler: one encoded message; the bytes are valid only during the call.
typedef void (*LUAPLUS_HANDLE_SENDER)(const uint8_t* data, uint32_t len);
// The host's save handler: NUL-terminated UTF-8 key and lower-case hex SHA-1 of the bytes;
// data/len are the whole content of the save file; everything is valid only during the call.
typedef void (*LUAPLUS_HANDLE_SAVER)(const char* key, const uint8_t* data, uint32_t len, const char* hash);

// Installs the "xluaplus" table (send, save) as a global of L and as package.loaded.xluaplus.
XLUAPLUS_API void luaplus_open(struct lua_State* L);
XLUAPLUS_API void luaplus_sethandle_sender(struct lua_State* L, LUAPLUS_HANDLE_SENDER sender);
XLUAPLUS_API void luaplus_sethandle_saver(struct lua_State* L, LUAPLUS_HANDLE_SAVER saver);
// Decodes the content of one save file and calls the Lua global OnLoadData(key, value).
XLUAPLUS_API void luaplus_loaddata(struct lua_State* L, const uint8_t* data, uint32_t len);
// Decodes one message body and calls the Lua global OnNetMessage(value).
XLUAPLUS_API void luaplus_recvnetdata(struct lua_State* L, const uint8_t* data, uint32_t len);
// Forgets the handlers; the Lua state is already gone when the host calls this.
XLUAPLUS_API void luaplus_close(void);

#ifdef __cplusplus
}
#endif

// Function types for resolving the entry points by name (dlsym).
typedef void (*luaplus_open_fn)(struct lua_State*);
typedef void (*luaplus_sethandle_sender_fn)(struct lua_State*, LUAPLUS_HANDLE_SENDER);
typedef void (*luaplus_sethandle_saver_fn)(struct lua_State*, LUAPLUS_HANDLE_SAVER);
typedef void (*luaplus_loaddata_fn)(struct lua_State*, const uint8_t*, uint32_t);
typedef void (*luaplus_recvnetdata_fn)(struct lua_State*, const uint8_t*, uint32_t);
typedef void (*luaplus_close_fn)(void);
