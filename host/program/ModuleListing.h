#pragma once

class TZMain;

// --list-modules: prepares the core plug-ins' logging the way start-up does, without starting
// the pipeline, and prints what was loaded and where the log and configuration files are.
// Called on the GUI thread only.
class ModuleListing {
public:
    // Returns the program's exit code.
    static int run(TZMain* main);
};
