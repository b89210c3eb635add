#pragma once

class ICommon;
class IConfig;
class IBase;

// Process-wide service plug-ins for the tests, each loaded once, the way the host loads them, and
// kept for the rest of the process. Null when the file was not built.
// Test thread only for the first call; the objects themselves are the plug-ins' own.
class TestServices {
public:
    // The fixture stand-ins (tests/fixtures): common services with a global-variable registry (a
    // test may set "FAKE_SCREEN_RECT" to choose the screen size) and an in-memory store.
    static ICommon* fixtureCommon();
    static IConfig* fixtureConfig();
    // The real TZCommon of the runnable tree when it was built, else the fixture stand-in.
    static ICommon* common();
    // The real TZConfig of the runnable tree.
    static IConfig* realConfig();
    // Gives a plug-in the host and the fixture services, as the host does before init(); false
    // when a fixture is missing.
    static bool serveWithFixtures(IBase* plugin, IBase* host);
};
