// A small printing program over the variables engine, for the tests of the
// serial-number store between programs: it prints batches of data sets of a
// label with one incrementing number that takes its numbers from the counter
// "Batch" of a store, as the data-entry pane does (BeginBatch, PrepareLabel
// before each data set, AdvanceLabel after it, EndBatch), and "outputs" each
// data set by appending its number to a log with one write(2), so a number
// is in the log once it was output, whatever kills the program after.
//
//   serial_print_helper STORE LOG MILLISECONDS SEED
//
// MILLISECONDS 0 prints until killed; at least one batch is printed. Exit 0 when done, 2 when the
// store refused numbers (its message on stderr).
#include "model/data_node.h"
#include "model/element_list.h"
#include "platform/messages.h"
#include "variables/inc_number.h"
#include "variables/serial_num_store.h"
#include "variables/variable.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

// Messages go to stderr: the test shows them when the program fails.
class StderrSink : public platform::MessageSink
{
public:
    int show(const platform::Message& m) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(m.text));
        return platform::IDOK;
    }
};

} // namespace

int main(int argc, char** argv)
{
    StderrSink sink;
    platform::setMessageSink(&sink);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s STORE LOG MILLISECONDS SEED\n", argv[0]);
        return 1;
    }
    const QString store = QString::fromLocal8Bit(argv[1]);
    const int log = ::open(argv[2], O_WRONLY | O_CREAT | O_APPEND, 0644);
    const long duration = std::strtol(argv[3], nullptr, 10);
    std::mt19937 random(unsigned(std::strtoul(argv[4], nullptr, 10)));
    if (log < 0) {
        std::perror(argv[2]);
        return 1;
    }
    theSerialNumStore.SetFilePath(store);
    theSerialNumStore.Load();
    auto number = std::make_unique<CIncNumber>();
    number->Name = QStringLiteral("Serial");
    number->StartSource = CIncNumber::sourceSerialNumber;
    number->StartName = QStringLiteral("Batch");
    // The run's label, with nothing of the program's objects.
    CDataNodeMap nodes;
    CElementList elements;
    CVariableList variables;
    const VariableContext label{nodes, elements, variables};
    variables.Add(std::move(number));

    QElapsedTimer clock;
    clock.start();
    variables.BeginPrinting(label);
    // At least one batch, however slowly the program started.
    do {
        const int sets = 1 + int(random() % 4);
        variables.BeginBatch(sets);
        // Now and then a batch stops early, as after a refused entry.
        const int printed = random() % 5 == 0 ? 1 + int(random() % sets) : sets;
        for (int i = 0; i < printed; ++i) {
            if (!variables.PrepareLabel(label))
                return 2;
            const QByteArray line = variables.GetAt(0)->GetValue().toLatin1() + '\n';
            if (::write(log, line.constData(), size_t(line.size())) != line.size())
                return 1;
            variables.AdvanceLabel(label);
        }
        variables.EndBatch();
        // Now and then the run restarts.
        if (random() % 8 == 0) {
            variables.EndPrinting();
            variables.BeginPrinting(label);
        }
    } while (duration == 0 || clock.elapsed() < duration);
    variables.EndPrinting();
    ::close(log);
    return 0;
}
