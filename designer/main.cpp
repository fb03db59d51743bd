// The label designer.
#include "app/program_main.h"
#include "designer/designer_frames.h"

int main(int argc, char** argv)
{
    return RunLabelProgram(argc, argv, {"tavelle", "the designer", DesignerFrames()});
}
