#pragma once

class ICommon;
class IConfig;
class IHttpManager;
class ILog;
class ISkinManager;

// The host services the plug-in store works with; any may be null (then that part does nothing).
struct StoreServices {
    ICommon* common = nullptr;
    IConfig* config = nullptr;
    ILog* log = nullptr;
    IHttpManager* http = nullptr;
    ISkinManager* skins = nullptr;
};
