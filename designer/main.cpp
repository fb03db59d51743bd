// The label designer.
#include "app/program_main.h"
#include "designer/designer_frames.h"
#include "designer/element_forms.h"

// The form is registered before the program runs, whose result becomes the exit status.
int main(int argc, char** argv)
{
    RegisterDataEntryForm();
    return RunLabelProgram(argc, argv, {"tavelle", "the designer", DesignerFrames()});
}
