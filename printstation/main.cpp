// The print station.
#include "app/program_main.h"
#include "printstation/print_frames.h"

int main(int argc, char** argv)
{
    // Comes first, because the value of the next call is already the exit code.
    RegisterPrintStationDataEntry();
    return RunLabelProgram(argc, argv,
                           {"tavelle-print", "the print station", PrintStationFrames()});
}
