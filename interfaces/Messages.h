#pragma once

// Every message that travels on the bus (IBase::send_msg → the target's recv_msg), in one
// place: the bus names, the message texts, and per (target, message) the payload and the thread
// it arrives on. The texts are part of the plug-in contract: plug-ins built elsewhere send and
// expect exactly these, so a text never changes here.
//
// Use the constants instead of string literals: send_msg(Bus::KSEncode, Msg::INIT, nullptr).
// A constant's name is its text, so a literal and its constant read the same in a search.
//
// The bus is synchronous: recv_msg runs on the sender's thread, before send_msg returns, and
// its int answer is send_msg's result (0 when no plug-in has the name). "GUI" below means the
// application's main thread; "any" means the receiver accepts every thread (it copies the
// payload and queues the work onto its own thread). The payload pointer is valid only during
// the call.

namespace Bus {
inline constexpr char TZMain[] = "TZMain";  // the host's own object (host/manager)
inline constexpr char TZSkin[] = "TZSkin";
inline constexpr char TZGraphicsView[] = "TZGraphicsView";
inline constexpr char KSControlBar[] = "KSControlBar";
inline constexpr char KSSettingWidget[] = "KSSettingWidget";
inline constexpr char KSVoiceControl[] = "KSVoiceControl";
inline constexpr char KSStateBar[] = "KSStateBar";
inline constexpr char KSScreenItem[] = "KSScreenItem";
inline constexpr char KSAreaItem[] = "KSAreaItem";
inline constexpr char KSMixVideo[] = "KSMixVideo";
inline constexpr char KSMixAudio[] = "KSMixAudio";
inline constexpr char KSEncode[] = "KSEncode";
inline constexpr char KSNetWork[] = "KSNetWork";
inline constexpr char PKSCameraItem[] = "PKSCameraItem";  // optional store plug-ins
inline constexpr char PKSDanMu[] = "PKSDanMu";
}  // namespace Bus

namespace Msg {
// The host to every plug-in.
inline constexpr char PLUGIN_PATH[] = "PLUGIN_PATH";
inline constexpr char SKIN_MANAGER[] = "SKIN_MANAGER";
inline constexpr char RELEASE[] = "RELEASE";
// Settings: publish to the global variables, write the configuration.
inline constexpr char READY_DATA[] = "READY_DATA";
inline constexpr char WRITE_CFG[] = "WRITE_CFG";
// The recording.
inline constexpr char INIT[] = "INIT";
inline constexpr char START[] = "START";
inline constexpr char PAUSE[] = "PAUSE";
inline constexpr char RESUME[] = "RESUME";
inline constexpr char STOP[] = "STOP";
inline constexpr char START_PAUSE[] = "START_PAUSE";
inline constexpr char FINISHING[] = "FINISHING";
inline constexpr char WAIT_FINISHED[] = "WAIT_FINISHED";
inline constexpr char FINISH_AT_EXIT[] = "FINISH_AT_EXIT";
inline constexpr char AUDIO_DELAY[] = "AUDIO_DELAY";
inline constexpr char RECORDING_ENDED[] = "RECORDING_ENDED";
inline constexpr char ENCODE_ERROR[] = "ENCODE_ERROR";
inline constexpr char LIVE_WARNING[] = "LIVE_WARNING";
inline constexpr char LIVE_RECONNECTED[] = "LIVE_RECONNECTED";
// Texts of the status bar.
inline constexpr char UPDATE_STATE[] = "UPDATE_STATE";
inline constexpr char UPDATE_TIMER[] = "UPDATE_TIMER";
inline constexpr char UPDATE_ENCODE[] = "UPDATE_ENCODE";
// The main window and the skin.
inline constexpr char CREATE_SYSTRAY[] = "CREATE_SYSTRAY";
inline constexpr char SHOW_SETTING[] = "SHOW_SETTING";
inline constexpr char HIDE_MAINWINDOW[] = "HIDE_MAINWINDOW";
inline constexpr char SHOW_MAINWINDOW[] = "SHOW_MAINWINDOW";
inline constexpr char SHOW_MIN[] = "SHOW_MIN";
inline constexpr char SHOW_NORMAL[] = "SHOW_NORMAL";
inline constexpr char SHOW_MINIMODE[] = "SHOW_MINIMODE";
inline constexpr char SHOW_WINDOWMODE[] = "SHOW_WINDOWMODE";
inline constexpr char INIT_PLUGIN_MENU[] = "INIT_PLUGIN_MENU";
inline constexpr char EXIT[] = "EXIT";
inline constexpr char FIND_NEW_VERSION[] = "FIND_NEW_VERSION";
inline constexpr char HOOK_FREQ_ERROR[] = "HOOK_FREQ_ERROR";
inline constexpr char SWITCH_AREO[] = "SWITCH_AREO";
inline constexpr char MIC_NOT_FOUND[] = "MIC_NOT_FOUND";
// The control bar's choices.
inline constexpr char ADD_VOICECONTROL[] = "ADD_VOICECONTROL";
inline constexpr char ADD_PLUGIN[] = "ADD_PLUGIN";
inline constexpr char SELECT_OK[] = "SELECT_OK";
inline constexpr char SELECT_CANCEL[] = "SELECT_CANCEL";
inline constexpr char START_PREVIEW[] = "START_PREVIEW";
inline constexpr char STOP_PREVIEW[] = "STOP_PREVIEW";
inline constexpr char SET_LIVE[] = "SET_LIVE";
inline constexpr char SET_LIVE_LOCAL[] = "SET_LIVE_LOCAL";
inline constexpr char SET_LOCAL[] = "SET_LOCAL";
// The settings dialog.
inline constexpr char OPEN_DIR[] = "OPEN_DIR";
inline constexpr char UPDATE_FILE_NAME[] = "UPDATE_FILE_NAME";
inline constexpr char CHECK_RTMP_ADDR[] = "CHECK_RTMP_ADDR";
inline constexpr char LOCAL_RTMP_URL[] = "LOCAL_RTMP_URL";
// Sound.
inline constexpr char SWITCH_MIC[] = "SWITCH_MIC";
inline constexpr char SWITCH_SYS[] = "SWITCH_SYS";
inline constexpr char MIC_VALUE_CHANGE[] = "MIC_VALUE_CHANGE";
inline constexpr char SYS_VALUE_CHANGE[] = "SYS_VALUE_CHANGE";
inline constexpr char UPDATE_MIC_VOICE[] = "UPDATE_MIC_VOICE";
inline constexpr char UPDATE_SYS_VOICE[] = "UPDATE_SYS_VOICE";
// Picture: the screen item, the area selector, the video mixer, the preview.
inline constexpr char DELETE_ITEM[] = "DELETE_ITEM";
inline constexpr char SWITCH_PREVIEW[] = "SWITCH_PREVIEW";
inline constexpr char DESKTOP_PICTURE[] = "DESKTOP_PICTURE";
inline constexpr char GRAB_MOUSE[] = "GRAB_MOUSE";
inline constexpr char SHOT_SCREEN[] = "SHOT_SCREEN";
inline constexpr char ADD_ITEM[] = "ADD_ITEM";
inline constexpr char REMOVE_ITEM[] = "REMOVE_ITEM";
inline constexpr char REMOVE_ALLITEMS[] = "REMOVE_ALLITEMS";
inline constexpr char INIT_MIX[] = "INIT_MIX";
inline constexpr char SET_BACK[] = "SET_BACK";
inline constexpr char UPDATE[] = "UPDATE";
inline constexpr char UPDATE_SCENE[] = "UPDATE_SCENE";
inline constexpr char SET_SCENE_RECT[] = "SET_SCENE_RECT";
inline constexpr char RESIZE_EVENT[] = "RESIZE_EVENT";
// The vendor server.
inline constexpr char REPORT_VERSION[] = "REPORT_VERSION";
inline constexpr char CHECK_VERSION[] = "CHECK_VERSION";
inline constexpr char GET_PLUGIN_LIST[] = "GET_PLUGIN_LIST";
inline constexpr char GET_DANMU_PLAT[] = "GET_DANMU_PLAT";
// Store plug-ins give their device back.
inline constexpr char RELEASE_CAMERA[] = "RELEASE_CAMERA";
inline constexpr char RELEASE_DANMU[] = "RELEASE_DANMU";
}  // namespace Msg

// One (target, message) pair: what the payload points to and on which thread it arrives.
// target "*" is every plug-in the host loaded.
struct BusMessage {
    const char* target;
    const char* message;
    const char* payload;
    const char* thread;
};

// clang-format off
inline constexpr BusMessage kBusMessages[] = {
    // The host to the plug-ins, while it loads them and when it ends.
    {"*", Msg::PLUGIN_PATH, "QString* (the plug-in's file)", "GUI"},
    {"*", Msg::SKIN_MANAGER, "ISkinManager*", "GUI"},
    {"*", Msg::RELEASE, "null", "GUI"},

    {Bus::TZMain, Msg::CREATE_SYSTRAY, "QSystemTrayIcon*", "any (done on the GUI thread)"},
    {Bus::TZMain, Msg::SHOW_SETTING, "null", "any (done on the GUI thread)"},
    {Bus::TZMain, Msg::HIDE_MAINWINDOW, "null", "any (done on the GUI thread)"},
    {Bus::TZMain, Msg::SHOW_MAINWINDOW, "null", "any (done on the GUI thread)"},
    {Bus::TZMain, Msg::SHOW_MIN, "null (passed on to TZSkin)", "any (done on the GUI thread)"},
    {Bus::TZMain, Msg::SHOW_NORMAL, "null (passed on to TZSkin)", "any (done on the GUI thread)"},
    {Bus::TZMain, Msg::INIT_PLUGIN_MENU, "QList<IPlugin*>*", "any (done on the GUI thread)"},
    {Bus::TZMain, Msg::EXIT, "null", "any (done on the GUI thread)"},
    {Bus::TZMain, Msg::FIND_NEW_VERSION, "null", "any (done on the GUI thread)"},
    {Bus::TZMain, Msg::HOOK_FREQ_ERROR, "int* (the sound rate); stops the recording", "any (done on the GUI thread)"},
    {Bus::TZMain, Msg::ENCODE_ERROR, "QString* (the text shown)", "any (done on the GUI thread)"},
    {Bus::TZMain, Msg::RECORDING_ENDED, "RecordingEnd*", "any (done on the GUI thread)"},
    {Bus::TZMain, Msg::SWITCH_AREO, "bool*", "any (done on the GUI thread)"},
    {Bus::TZMain, Msg::MIC_NOT_FOUND, "null", "any (done on the GUI thread)"},

    {Bus::TZSkin, Msg::SHOW_MIN, "null", "GUI"},
    {Bus::TZSkin, Msg::SHOW_NORMAL, "null", "GUI"},

    {Bus::TZGraphicsView, Msg::UPDATE, "null", "GUI"},
    {Bus::TZGraphicsView, Msg::ADD_ITEM, "QGraphicsItem*", "GUI"},
    {Bus::TZGraphicsView, Msg::REMOVE_ITEM, "QGraphicsItem*", "GUI"},
    {Bus::TZGraphicsView, Msg::REMOVE_ALLITEMS, "null", "GUI"},
    {Bus::TZGraphicsView, Msg::UPDATE_SCENE, "null", "GUI"},
    {Bus::TZGraphicsView, Msg::SET_SCENE_RECT, "QRectF*", "GUI"},
    {Bus::TZGraphicsView, Msg::SWITCH_PREVIEW, "bool*", "GUI"},
    {Bus::TZGraphicsView, Msg::RESIZE_EVENT, "null", "GUI"},

    {Bus::KSControlBar, Msg::READY_DATA, "null; publishes \"ControlBar/isLive\", \"isLocal\", \"isPre\"", "GUI"},
    {Bus::KSControlBar, Msg::WRITE_CFG, "null", "GUI"},
    {Bus::KSControlBar, Msg::ADD_VOICECONTROL, "QWidget*", "GUI"},
    {Bus::KSControlBar, Msg::ADD_PLUGIN, "QWidget*", "GUI"},
    {Bus::KSControlBar, Msg::START_PAUSE, "null", "GUI"},
    {Bus::KSControlBar, Msg::STOP, "null", "any (the stop runs on the GUI thread)"},
    {Bus::KSControlBar, Msg::SELECT_OK, "null", "GUI"},
    {Bus::KSControlBar, Msg::SELECT_CANCEL, "null", "GUI"},
    {Bus::KSControlBar, Msg::START_PREVIEW, "null", "GUI"},
    {Bus::KSControlBar, Msg::STOP_PREVIEW, "null", "GUI"},
    {Bus::KSControlBar, Msg::SET_LIVE, "null", "GUI"},
    {Bus::KSControlBar, Msg::SET_LIVE_LOCAL, "null", "GUI"},
    {Bus::KSControlBar, Msg::SET_LOCAL, "null", "GUI"},
    {Bus::KSControlBar, Msg::LIVE_WARNING, "const char* (UTF-8 text)", "any (shown on the GUI thread)"},
    {Bus::KSControlBar, Msg::LIVE_RECONNECTED, "const char* (UTF-8 text)", "any (shown on the GUI thread)"},
    {Bus::KSControlBar, Msg::SHOW_MINIMODE, "null", "GUI"},
    {Bus::KSControlBar, Msg::SHOW_WINDOWMODE, "null", "GUI"},

    {Bus::KSSettingWidget, Msg::SKIN_MANAGER, "ISkinManager*", "GUI"},
    {Bus::KSSettingWidget, Msg::READY_DATA, "null; publishes the \"SettingWidget/...\" variables", "GUI"},
    {Bus::KSSettingWidget, Msg::WRITE_CFG, "null", "GUI"},
    {Bus::KSSettingWidget, Msg::OPEN_DIR, "null", "GUI"},
    {Bus::KSSettingWidget, Msg::UPDATE_FILE_NAME, "null", "GUI"},
    {Bus::KSSettingWidget, Msg::CHECK_RTMP_ADDR, "null; answers 1 when the live address is usable", "GUI"},
    {Bus::KSSettingWidget, Msg::LOCAL_RTMP_URL, "QString* (the address)", "GUI"},

    {Bus::KSVoiceControl, Msg::READY_DATA, "null; publishes the \"VoiceControl/...\" variables", "GUI"},
    {Bus::KSVoiceControl, Msg::WRITE_CFG, "null", "GUI"},
    {Bus::KSVoiceControl, Msg::UPDATE_MIC_VOICE, "double* (level 0..1)", "any: the audio mixer's source threads"},
    {Bus::KSVoiceControl, Msg::UPDATE_SYS_VOICE, "double* (level 0..1)", "any: the audio mixer's source threads"},
    {Bus::KSVoiceControl, Msg::MIC_NOT_FOUND, "null", "any (widgets touched on the GUI thread)"},

    {Bus::KSStateBar, Msg::UPDATE_STATE, "char* (UTF-8 text)", "any"},
    {Bus::KSStateBar, Msg::UPDATE_TIMER, "char* (UTF-8 \"hh:mm:ss\")", "any"},
    {Bus::KSStateBar, Msg::UPDATE_ENCODE, "char* (UTF-8 text)", "any: the encoder's threads"},

    {Bus::KSScreenItem, Msg::SKIN_MANAGER, "ISkinManager*", "GUI"},
    {Bus::KSScreenItem, Msg::START, "null; grabs \"MovieRect\"", "GUI"},
    {Bus::KSScreenItem, Msg::STOP, "null", "GUI"},
    {Bus::KSScreenItem, Msg::DELETE_ITEM, "null", "GUI"},
    {Bus::KSScreenItem, Msg::SWITCH_PREVIEW, "bool*", "GUI"},
    {Bus::KSScreenItem, Msg::DESKTOP_PICTURE, "QImage* (filled with the newest screen picture)", "GUI"},
    {Bus::KSScreenItem, Msg::GRAB_MOUSE, "null; reads \"SettingWidget/isMouse\"", "GUI"},

    {Bus::KSAreaItem, Msg::SHOT_SCREEN, "null", "GUI"},

    {Bus::KSMixVideo, Msg::ADD_ITEM, "IItem*", "GUI"},
    {Bus::KSMixVideo, Msg::REMOVE_ITEM, "IItem*", "GUI"},
    {Bus::KSMixVideo, Msg::INIT_MIX, "int[2] (width, height)", "GUI"},
    {Bus::KSMixVideo, Msg::SET_BACK, "GXMemNode* (a B, G, R, X frame)", "the capture thread"},

    {Bus::KSMixAudio, Msg::SWITCH_MIC, "bool*", "GUI"},
    {Bus::KSMixAudio, Msg::SWITCH_SYS, "bool*", "GUI"},
    {Bus::KSMixAudio, Msg::MIC_VALUE_CHANGE, "int* (volume 0..100)", "GUI"},
    {Bus::KSMixAudio, Msg::SYS_VALUE_CHANGE, "int* (volume 0..100)", "GUI"},

    {Bus::KSEncode, Msg::INIT, "null; reads the recording's settings, answers 1 when opened", "GUI"},
    {Bus::KSEncode, Msg::START, "null", "GUI"},
    {Bus::KSEncode, Msg::PAUSE, "null", "GUI"},
    {Bus::KSEncode, Msg::RESUME, "null", "GUI"},
    {Bus::KSEncode, Msg::STOP, "null", "GUI"},
    {Bus::KSEncode, Msg::FINISHING, "null; answers 1 while a file is being finished", "GUI"},
    {Bus::KSEncode, Msg::WAIT_FINISHED, "null", "GUI"},
    {Bus::KSEncode, Msg::FINISH_AT_EXIT, "null", "any (the ending thread)"},
    {Bus::KSEncode, Msg::AUDIO_DELAY, "double* (seconds)", "GUI"},

    {Bus::KSNetWork, Msg::REPORT_VERSION, "const char* (UTF-8 address) or null", "GUI"},
    {Bus::KSNetWork, Msg::CHECK_VERSION, "null", "GUI"},
    {Bus::KSNetWork, Msg::GET_PLUGIN_LIST, "null", "GUI"},
    {Bus::KSNetWork, Msg::GET_DANMU_PLAT, "null", "GUI"},

    {Bus::PKSCameraItem, Msg::RELEASE_CAMERA, "null", "GUI"},
    {Bus::PKSDanMu, Msg::RELEASE_DANMU, "null", "GUI"},
};
// clang-format on
