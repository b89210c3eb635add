#pragma once

#include <QCoreApplication>
#include <QString>

#include "ArchiveSignature.h"

class ICommon;
class IConfig;

// What the plug-in store and the upgrader trust: the program's keys (the file "trusted-keys"
// beside the program's plug-in folders) and the user's ("<data folder>/trusted-keys/*.pub"),
// and the plug-ins the user chose to install unsigned. Called on the GUI thread only.
class StoreTrust {
    Q_DECLARE_TR_FUNCTIONS(StoreTrust)

public:
    static constexpr const char* kProgramKeysFile = "trusted-keys";
    static constexpr const char* kUserKeysFolder = "trusted-keys";

    static QString userKeysFolder(ICommon* common);
    static TrustedKeys keys(ICommon* common);

    // The user-visible text of a refusal ("未签名", ...); empty for Trusted.
    static QString verdictText(ArchiveSignature::Verdict verdict);

    // Plug-in folders installed unsigned at the user's word; a signed install clears the mark.
    static void setUserTrusted(IConfig* config, const QString& pluginFolder, bool userTrusted);
    static bool isUserTrusted(IConfig* config, const QString& pluginFolder);
};
