<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AboutWidget</name>
    <message>
        <source>录屏直播软件</source>
        <translation>Screen recording and live streaming</translation>
    </message>
    <message>
        <source>用户论坛：%1</source>
        <translation>User forum: %1</translation>
    </message>
    <message>
        <source>当前版本：%1 %2</source>
        <translation>Version: %1 %2</translation>
    </message>
    <message>
        <source>更新时间：%1</source>
        <translation>Released: %1</translation>
    </message>
    <message>
        <source>免责协议</source>
        <translation>Disclaimer</translation>
    </message>
    <message>
        <source>本软件(Kestrova 录屏直播软件)仅供学习交流,用户承担一切使用本软件所带来的责任和后果.</source>
        <translation>This software (Kestrova, screen recording and live streaming) is offered for learning and exchange only. Users bear all responsibility for its use and its consequences.</translation>
    </message>
    <message>
        <source>珍重他人劳动成果,请勿翻录他人影音资料用于商业用途!</source>
        <translation>Respect the work of others: do not record other people&apos;s audio or video for commercial use!</translation>
    </message>
    <message>
        <source>需要更多功能？了解 Kestrova 扩展版</source>
        <translation>Need more features? Learn about Kestrova Extended</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Kestrova 开发组</source>
        <translation>The Kestrova team</translation>
    </message>
    <message>
        <source>用户交流群：kestrova-users (Matrix)</source>
        <translation>User chat: kestrova-users (Matrix)</translation>
    </message>
</context>
<context>
    <name>AreaItem</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>录制区域宽或高不能小于 %1 个像素
当前选区为: [%2x%3]
请重新选择录制区域!</source>
        <translation>The recording area must be at least %1 pixels wide and high.
Current selection: [%2x%3]
Please select the recording area again!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AudioOffsetText</name>
    <message>
        <source> (声音提前 %1 秒)</source>
        <translation> (sound ahead by %1 s)</translation>
    </message>
    <message>
        <source> (声音延迟 %1 秒)</source>
        <translation> (sound delayed by %1 s)</translation>
    </message>
</context>
<context>
    <name>ControlBar</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>请正确填写串流地址: 注意要以 rtmp:// 开头</source>
        <translation>Please enter a valid stream address: it must start with rtmp://</translation>
    </message>
    <message>
        <source>录制未能开始：缺少设置 SettingWidget/delay</source>
        <translation>The recording could not start: the setting SettingWidget/delay is missing</translation>
    </message>
    <message>
        <source>开始倒计时：%1 秒</source>
        <translation>Starting in %1 s</translation>
    </message>
    <message>
        <source>录制未能开始：编码模块初始化失败</source>
        <translation>The recording could not start: the encoder failed to initialise</translation>
    </message>
    <message>
        <source>剩下时间：</source>
        <translation>Time left: </translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>已经准备就绪...</source>
        <translation>Ready...</translation>
    </message>
    <message>
        <source>文件已保存到%1目录</source>
        <translation>File saved in the folder %1</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>已经开始中...</source>
        <translation>Recording...</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>处于暂停中...</source>
        <translation>Paused...</translation>
    </message>
    <message>
        <source>当前正在录制，录制将结束。</source>
        <translation>A recording is running; it will be stopped.</translation>
    </message>
    <message>
        <source>开始录制 &amp; 暂停</source>
        <translation>Start or pause recording</translation>
    </message>
    <message>
        <source>停止程序</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>录制 &amp; 暂停</source>
        <translation>Start or pause recording</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>屏幕</source>
        <translation>Screen</translation>
    </message>
    <message>
        <source>选择全屏录制</source>
        <translation>Record the full screen</translation>
    </message>
    <message>
        <source>选区</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>选择录制区域</source>
        <translation>Select the area to record</translation>
    </message>
    <message>
        <source>直播</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>存盘</source>
        <translation>File</translation>
    </message>
    <message>
        <source>跳转到路径</source>
        <translation>Open the recordings folder</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
</context>
<context>
    <name>Encode</name>
    <message>
        <source>保存路径过长, 无法开始录制</source>
        <translation>The output path is too long; the recording cannot start</translation>
    </message>
    <message>
        <source>串流: &apos;帧率过高&apos; 或 &apos;网络不稳定&apos;</source>
        <translation>Stream: &apos;frame rate too high&apos; or &apos;network unstable&apos;</translation>
    </message>
    <message>
        <source>本地存盘: &apos;帧率过高&apos; 或 &apos;写磁盘不稳定&apos;</source>
        <translation>Local file: &apos;frame rate too high&apos; or &apos;disk writes unsteady&apos;</translation>
    </message>
    <message>
        <source>直播连接中断，%1 秒后重新连接...</source>
        <translation>Live connection lost; connecting again in %1 s...</translation>
    </message>
    <message>
        <source>直播服务器没有响应，%1 秒后重新连接...</source>
        <translation>The live server does not respond; connecting again in %1 s...</translation>
    </message>
    <message>
        <source>直播已重新连接</source>
        <translation>Live stream connected again</translation>
    </message>
    <message>
        <source>编码器负载过高，正在跳过画面：请降低编码等级、帧率或录制尺寸</source>
        <translation>The encoder is overloaded and is skipping frames: lower the encode level, the frame rate or the recording size</translation>
    </message>
    <message>
        <source>直播未能开始：服务器拒绝了推流</source>
        <translation>The live stream did not start: the server refused the publish</translation>
    </message>
    <message>
        <source>直播未能开始：服务器没有应答</source>
        <translation>The live stream did not start: the server did not answer</translation>
    </message>
    <message>
        <source>直播未能开始：无法连接到服务器</source>
        <translation>The live stream did not start: cannot connect to the server</translation>
    </message>
    <message>
        <source>直播中断：未能重新连接</source>
        <translation>The live stream broke off: it could not connect again</translation>
    </message>
    <message>
        <source>直播中断：未能重新连接，录制继续存盘</source>
        <translation>The live stream broke off: it could not connect again; the file goes on recording</translation>
    </message>
    <message>
        <source>磁盘空间不足，无法开始录制：%1 只剩 %2 MB，录制一分钟需要 %3 MB</source>
        <translation>Not enough disk space to start recording: %1 has %2 MB free, a minute of recording needs %3 MB</translation>
    </message>
    <message>
        <source>录制未能开始：无法写入 %1：%2</source>
        <translation>The recording did not start: cannot write %1: %2</translation>
    </message>
    <message>
        <source>无法写入文件</source>
        <translation>the file cannot be written</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>not enough disk space</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>磁盘只读</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>路径过长</source>
        <translation>path too long</translation>
    </message>
    <message>
        <source>文件已存在</source>
        <translation>the file exists already</translation>
    </message>
    <message>
        <source>文件夹不存在</source>
        <translation>the folder does not exist</translation>
    </message>
    <message>
        <source>另一个录制正在写这个文件</source>
        <translation>another recording is writing this file</translation>
    </message>
    <message>
        <source>不是磁盘（系统的伪文件系统）</source>
        <translation>not a disk (a system pseudo file system)</translation>
    </message>
    <message>
        <source>磁盘读写出错</source>
        <translation>the disk reported a read/write error</translation>
    </message>
    <message>
        <source>录制失败：%1 只保存了 %2 秒，录制了 %3 秒</source>
        <translation>Recording failed: %1 holds only %2 s of the %3 s recorded</translation>
    </message>
    <message>
        <source>录制失败：%1 没能写完：%2</source>
        <translation>Recording failed: %1 could not be finished: %2</translation>
    </message>
    <message>
        <source>本地存盘失败：%1，磁盘 %2；录制已停止，文件已保存到此刻</source>
        <translation>Local file failed: %1 on disk %2; the recording was stopped and the file kept up to this moment</translation>
    </message>
</context>
<context>
    <name>HostMessageBox</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>HotKeySetDlg</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>快捷键 &apos;%1&apos; 已经被占用,是否重新设置?</source>
        <translation>The shortcut &apos;%1&apos; is already taken. Choose another one?</translation>
    </message>
    <message>
        <source>重新设置</source>
        <translation>Choose again</translation>
    </message>
    <message>
        <source>我知道了</source>
        <translation>Got it</translation>
    </message>
    <message>
        <source>设置快捷键</source>
        <translation>Set shortcuts</translation>
    </message>
    <message>
        <source>快捷键设置</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>开始|暂停:</source>
        <translation>Start|Pause:</translation>
    </message>
    <message>
        <source>停     止:</source>
        <translation>Stop:</translation>
    </message>
    <message>
        <source>恢复默认设置</source>
        <translation>Restore the defaults</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DesktopNotifier</name>
    <message>
        <source>直播失败</source>
        <translation>Live stream failed</translation>
    </message>
    <message>
        <source>录制失败</source>
        <translation>Recording failed</translation>
    </message>
    <message>
        <source>直播已结束</source>
        <translation>Live stream ended</translation>
    </message>
    <message>
        <source>录制已保存</source>
        <translation>Recording saved</translation>
    </message>
    <message>
        <source>%1
%2</source>
        <translation>%1
%2</translation>
    </message>
    <message>
        <source>%1
时长 %2</source>
        <translation>%1
Length %2</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>file missing</translation>
    </message>
    <message>
        <source>%1
时长 %2，大小 %3</source>
        <translation>%1
Length %2, size %3</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;设置(S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>相关参数设置.</source>
        <translation>Recording settings.</translation>
    </message>
    <message>
        <source>&amp;视窗(W)</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>&amp;精简显示</source>
        <translation>&amp;Compact view</translation>
    </message>
    <message>
        <source>&amp;正常显示</source>
        <translation>&amp;Normal view</translation>
    </message>
    <message>
        <source>录制结束时通知</source>
        <translation>Notify when a recording ends</translation>
    </message>
    <message>
        <source>&amp;帮助(H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;关于</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>关于.</source>
        <translation>About Kestrova.</translation>
    </message>
    <message>
        <source>日志</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>日志.</source>
        <translation>Open the log file.</translation>
    </message>
    <message>
        <source>&amp;最新版本检查</source>
        <translation>Check for &amp;updates</translation>
    </message>
    <message>
        <source>最新版本检查.</source>
        <translation>Look for a newer version.</translation>
    </message>
    <message>
        <source>控制栏</source>
        <translation>Control bar</translation>
    </message>
    <message>
        <source>当前已是最新版本。&lt;br/&gt;需要更多功能？&lt;a href=&quot;%1&quot;&gt;了解 Kestrova 扩展版&lt;/a&gt;</source>
        <translation>You have the latest version.&lt;br/&gt;Need more features? &lt;a href=&quot;%1&quot;&gt;Learn about Kestrova Extended&lt;/a&gt;</translation>
    </message>
    <message>
        <source>前往官网</source>
        <translation>Visit the website</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>系统声音采样异常，已经修正，请重新开始</source>
        <translation>The system sound was sampled at the wrong rate. This has been corrected; please start again.</translation>
    </message>
    <message>
        <source>未检测到录音设备 ~~</source>
        <translation>No recording device found.</translation>
    </message>
    <message>
        <source>以下插件与本程序的插件接口版本不符，未加载：%1</source>
        <translation>These plug-ins were built for another plug-in interface version and were not loaded: %1</translation>
    </message>
</context>
<context>
    <name>NoticeBox</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>PluginItem</name>
    <message>
        <source>立即更新</source>
        <translation>Update now</translation>
    </message>
    <message>
        <source>已经安装</source>
        <translation>Installed</translation>
    </message>
    <message>
        <source>下载安装</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>您当前已有一个插件安装中，请稍候...</source>
        <translation>Another plug-in is being installed; please wait...</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>下载插件失败 ....</source>
        <translation>Plug-in download failed ....</translation>
    </message>
    <message>
        <source>正在解压安装 ....</source>
        <translation>Unpacking and installing ....</translation>
    </message>
    <message>
        <source>安装成功，重启生效</source>
        <translation>Installed; restart to use it</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>安装被拒绝：%1</source>
        <translation>Installation refused: %1</translation>
    </message>
    <message>
        <source>插件包内容不合规（%1）</source>
        <translation>the archive breaks the rules (%1)</translation>
    </message>
</context>
<context>
    <name>PluginMenu</name>
    <message>
        <source>添加Kestrova插件zip包</source>
        <translation>Add a Kestrova plug-in archive</translation>
    </message>
    <message>
        <source>Kestrova插件 (*.zip)</source>
        <translation>Kestrova plug-ins (*.zip)</translation>
    </message>
    <message>
        <source>插件管理与下载</source>
        <translation>Manage and download plug-ins</translation>
    </message>
    <message>
        <source>离线插件安装向导</source>
        <translation>Install a plug-in from a file</translation>
    </message>
    <message>
        <source>&amp;插件(P)</source>
        <translation>&amp;Plug-ins</translation>
    </message>
    <message>
        <source>安装完成，请重启软件。</source>
        <translation>Installation complete. Please restart Kestrova.</translation>
    </message>
    <message>
        <source>未签名的插件</source>
        <translation>Unsigned plug-in</translation>
    </message>
    <message>
        <source>这个插件包没有签名，无法确认它由谁制作、是否被改动过。插件是本机代码，会以您的用户权限运行：它可以读取、修改或删除您的文件，并把数据发送到网络。只有在您完全信任它的来源时才安装。</source>
        <translation>This plug-in archive is not signed: there is no way to know who made it or whether it was changed. A plug-in is native code that runs with your user rights: it can read, change or delete your files and send data over the network. Install it only if you fully trust where it came from.</translation>
    </message>
    <message>
        <source>仍然安装</source>
        <translation>Install anyway</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>PluginWidget</name>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>插件管理</source>
        <translation>Plug-ins</translation>
    </message>
    <message>
        <source>插件名</source>
        <translation>Plug-in</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>当前版本</source>
        <translation>Installed version</translation>
    </message>
    <message>
        <source>最新版本</source>
        <translation>Latest version</translation>
    </message>
    <message>
        <source>插件大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>详细描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>%1 M</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>说明：在线插件列表查询失败。</source>
        <translation>Note: the online plug-in list could not be fetched.</translation>
    </message>
    <message>
        <source>说明：安装或更新后需重启软件 ...</source>
        <translation>Note: restart Kestrova after installing or updating a plug-in ...</translation>
    </message>
    <message>
        <source>%1（用户信任）</source>
        <translation>%1 (trusted by you)</translation>
    </message>
</context>
<context>
    <name>PortalShortcuts</name>
    <message>
        <source>开始录制 &amp; 暂停</source>
        <translation>Start or pause recording</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Stop recording</translation>
    </message>
</context>
<context>
    <name>Recovery</name>
    <message>
        <source>上次的录制意外中断，文件已经修复：%1</source>
        <translation>The last recording was interrupted; its file was repaired: %1</translation>
    </message>
    <message>
        <source>上次的录制意外中断，文件未能修复：%1（%2）</source>
        <translation>The last recording was interrupted; its file could not be repaired: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>RectSelectMenu</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>SaveFolderCheck</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>存储路径无效, 请重新选择 &apos;文件夹&apos; 路径!</source>
        <translation>The save folder is not valid. Please choose the &apos;Folder&apos; again!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>当前路径没有读写权限,请以管理员权限运行软件 
 %1</source>
        <translation>Kestrova may not write into this folder. Choose another one, or run Kestrova with the rights it needs 
 %1</translation>
    </message>
</context>
<context>
    <name>ScreenItem</name>
    <message>
        <source>隐藏</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>屏幕共享被拒绝或取消，无法录制屏幕</source>
        <translation>Screen sharing was refused or cancelled; the screen cannot be recorded</translation>
    </message>
    <message>
        <source>桌面已停止共享屏幕，录制已停止</source>
        <translation>The desktop stopped sharing the screen; the recording was stopped</translation>
    </message>
    <message>
        <source>无法捕获屏幕：%1</source>
        <translation>Cannot capture the screen: %1</translation>
    </message>
</context>
<context>
    <name>SecondInstanceNotice</name>
    <message>
        <source>  软件正在运行中...... </source>
        <translation>  Kestrova is already running...... </translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Selector</name>
    <message>
        <source> x:%1,y:%2 [%3x%4] 
 鼠标双击, 确定选区!</source>
        <translation> x:%1,y:%2 [%3x%4] 
 Double-click to confirm the area!</translation>
    </message>
</context>
<context>
    <name>SettingWidget</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>快捷键冲突,请重新设置快捷键</source>
        <translation>The shortcuts conflict; please set them again</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>选择存储路径</source>
        <translation>Choose the save folder</translation>
    </message>
    <message>
        <source>参数设置:</source>
        <translation>Parameters:</translation>
    </message>
    <message>
        <source>视频帧率:</source>
        <translation>Frame rate:</translation>
    </message>
    <message>
        <source>选择视频的采集帧率</source>
        <translation>Choose the capture frame rate</translation>
    </message>
    <message>
        <source>设置视频的采集帧率</source>
        <translation>The capture frame rate of the video</translation>
    </message>
    <message>
        <source>录制鼠标</source>
        <translation>Record cursor</translation>
    </message>
    <message>
        <source>抓取系统鼠标</source>
        <translation>Capture the mouse pointer</translation>
    </message>
    <message>
        <source>窗口穿透</source>
        <translation>Click-through</translation>
    </message>
    <message>
        <source>音频微调:</source>
        <translation>Audio offset:</translation>
    </message>
    <message>
        <source>定时设置:</source>
        <translation>Timing:</translation>
    </message>
    <message>
        <source>延时n秒开始: </source>
        <translation>Start after n seconds: </translation>
    </message>
    <message>
        <source>录制时长 [时:分:秒]:</source>
        <translation>Duration [h:m:s]:</translation>
    </message>
    <message>
        <source>定时</source>
        <translation>Timer</translation>
    </message>
    <message>
        <source>定时器生效</source>
        <translation>Switch the timer on</translation>
    </message>
    <message>
        <source>画质级别:</source>
        <translation>Quality:</translation>
    </message>
    <message>
        <source>6 一般</source>
        <translation>6 Fair</translation>
    </message>
    <message>
        <source>5 普清</source>
        <translation>5 Standard</translation>
    </message>
    <message>
        <source>4 清晰</source>
        <translation>4 Clear</translation>
    </message>
    <message>
        <source>3 高清</source>
        <translation>3 High</translation>
    </message>
    <message>
        <source>2 超清</source>
        <translation>2 Very high</translation>
    </message>
    <message>
        <source>1 原画</source>
        <translation>1 Original</translation>
    </message>
    <message>
        <source>  编码级别：</source>
        <translation>  Encoder speed:</translation>
    </message>
    <message>
        <source>6 中速</source>
        <translation>6 Medium</translation>
    </message>
    <message>
        <source>5 快</source>
        <translation>5 Fast</translation>
    </message>
    <message>
        <source>4 很快</source>
        <translation>4 Faster</translation>
    </message>
    <message>
        <source>3 非常快</source>
        <translation>3 Very fast</translation>
    </message>
    <message>
        <source>2 超快</source>
        <translation>2 Super fast</translation>
    </message>
    <message>
        <source>1 极快</source>
        <translation>1 Ultra fast</translation>
    </message>
    <message>
        <source>打开目录</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>跳转到路径</source>
        <translation>Open the save folder</translation>
    </message>
    <message>
        <source>选择保存路径</source>
        <translation>Choose the save folder</translation>
    </message>
    <message>
        <source>文件名:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>保存为文件</source>
        <translation>Name of the recording</translation>
    </message>
    <message>
        <source>文件夹:</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>保存到路径</source>
        <translation>Folder the recording goes into</translation>
    </message>
    <message>
        <source>存储格式</source>
        <translation>File format</translation>
    </message>
    <message>
        <source>本地存盘</source>
        <translation>Local file</translation>
    </message>
    <message>
        <source>码特率:</source>
        <translation>Bit rate:</translation>
    </message>
    <message>
        <source>原画 (高清画质)</source>
        <translation>Original (high quality)</translation>
    </message>
    <message>
        <source>网络状况:</source>
        <translation>Network:</translation>
    </message>
    <message>
        <source>6  很差</source>
        <translation>6  Very poor</translation>
    </message>
    <message>
        <source>5  不好</source>
        <translation>5  Poor</translation>
    </message>
    <message>
        <source>4  一般</source>
        <translation>4  Fair</translation>
    </message>
    <message>
        <source>3  好</source>
        <translation>3  Good</translation>
    </message>
    <message>
        <source>2  很好</source>
        <translation>2  Very good</translation>
    </message>
    <message>
        <source>1  非常好</source>
        <translation>1  Excellent</translation>
    </message>
    <message>
        <source>流地址:</source>
        <translation>Stream URL:</translation>
    </message>
    <message>
        <source>  密钥:</source>
        <translation>  Key:</translation>
    </message>
    <message>
        <source>网络直播</source>
        <translation>Live stream</translation>
    </message>
    <message>
        <source>快捷键设置</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>全局快捷键由桌面提供，可在桌面的快捷键设置中更改。</source>
        <translation>The desktop provides the global hot keys; change them in the desktop&apos;s shortcut settings.</translation>
    </message>
    <message>
        <source>这个桌面不提供全局快捷键。请在桌面自己的快捷键设置中绑定这两条命令：
开始/暂停：kestrova --start-pause
停止：kestrova --stop</source>
        <translation>This desktop gives no global hot keys. Bind these two commands in the desktop&apos;s own shortcut settings:
Start/pause: kestrova --start-pause
Stop: kestrova --stop</translation>
    </message>
</context>
<context>
    <name>SignedDownload</name>
    <message>
        <source>地址不安全（只允许 https://）</source>
        <translation>insecure address (https:// only)</translation>
    </message>
    <message>
        <source>文件过大</source>
        <translation>file too large</translation>
    </message>
    <message>
        <source>SHA-256 校验和不符</source>
        <translation>SHA-256 mismatch</translation>
    </message>
</context>
<context>
    <name>StateBar</name>
    <message>
        <source>时间：</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>状态：</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>准备已就绪...</source>
        <translation>Ready...</translation>
    </message>
</context>
<context>
    <name>StoreTrust</name>
    <message>
        <source>未签名</source>
        <translation>not signed</translation>
    </message>
    <message>
        <source>签名密钥未知</source>
        <translation>signed by an unknown key</translation>
    </message>
    <message>
        <source>已损坏</source>
        <translation>damaged</translation>
    </message>
</context>
<context>
    <name>TZManager</name>
    <message>
        <source>正在加载 %1.so ...</source>
        <translation>Loading %1.so ...</translation>
    </message>
</context>
<context>
    <name>TextItem</name>
    <message>
        <source>水印文字：</source>
        <translation>Watermark text:</translation>
    </message>
    <message>
        <source>文字水印</source>
        <translation>Text watermark</translation>
    </message>
</context>
<context>
    <name>UpdateWidget</name>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;center&quot;&gt;&lt;span style=&quot; font-size:10pt; font-weight:600;&quot;&gt;好消息！！最新版本已经发布！！&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align=&quot;center&quot;&gt;&lt;span style=&quot; font-size:10pt; font-weight:600;&quot;&gt;Good news: a new version is out!&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>不再提醒</source>
        <translation>Don&apos;t remind me again</translation>
    </message>
    <message>
        <source>升级</source>
        <translation>Upgrade</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>------------------------------------------</source>
        <translation>------------------------------------------</translation>
    </message>
    <message>
        <source>
                新版本信息               </source>
        <translation>
              About the new version               </translation>
    </message>
    <message>
        <source>------------------------------------------
</source>
        <translation>------------------------------------------
</translation>
    </message>
    <message>
        <source>&gt; 新 版 本:  %1
</source>
        <translation>&gt; Version:     %1
</translation>
    </message>
    <message>
        <source>&gt; 发布时间:  %1
</source>
        <translation>&gt; Released:    %1
</translation>
    </message>
    <message>
        <source>&gt; 下载地址:  %1
</source>
        <translation>&gt; Download:    %1
</translation>
    </message>
    <message>
        <source>&gt; 功能描述:  %1
</source>
        <translation>&gt; What&apos;s new:  %1
</translation>
    </message>
    <message>
        <source>没有可验证的升级包</source>
        <translation>no package that can be verified</translation>
    </message>
    <message>
        <source>正在下载升级包 ....</source>
        <translation>Downloading the upgrade package ....</translation>
    </message>
    <message>
        <source>升级包已验证</source>
        <translation>Upgrade package verified</translation>
    </message>
    <message>
        <source>升级程序未能启动</source>
        <translation>The upgrader did not start</translation>
    </message>
    <message>
        <source>升级被拒绝：%1</source>
        <translation>Upgrade refused: %1</translation>
    </message>
    <message>
        <source>升级包下载失败</source>
        <translation>The upgrade package could not be downloaded</translation>
    </message>
</context>
<context>
    <name>VoiceControl</name>
    <message>
        <source>采集话筒声音</source>
        <translation>Record the microphone</translation>
    </message>
    <message>
        <source>采集系统声音</source>
        <translation>Record the system sound</translation>
    </message>
    <message>
        <source>未检测到录音设备, 麦控制不可用。录制继续中 ...</source>
        <translation>No recording device found; the microphone control is unavailable. The recording goes on ...</translation>
    </message>
</context>
<context>
    <name>WatermarkControls</name>
    <message>
        <source>显示水印</source>
        <translation>Show watermark</translation>
    </message>
    <message>
        <source>设置文字…</source>
        <translation>Set text…</translation>
    </message>
    <message>
        <source>文字颜色…</source>
        <translation>Text colour…</translation>
    </message>
    <message>
        <source>时钟模式</source>
        <translation>Clock mode</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>Watermark</translation>
    </message>
    <message>
        <source>显示或隐藏文字水印</source>
        <translation>Show or hide the text watermark</translation>
    </message>
</context>
</TS>
