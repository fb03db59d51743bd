#pragma once

class FrameFactory;

// What tells the label programs' starts apart.
struct LabelProgram
{
    const char* name;  // the command, as in the usage text: "tavelle"
    const char* title; // for the no-display message: "the designer"
    FrameFactory& frames;
};

// The whole of a label program's main(): the command line checked before Qt
// starts (help, version, file names that are not UTF-8, print commands with
// extra arguments, no display), then the application object over the
// program's windows.
int RunLabelProgram(int argc, char** argv, const LabelProgram& program);
