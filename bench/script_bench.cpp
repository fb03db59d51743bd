// Runs per second of compiled macro scripts: set the inputs, run, read the
// result, as a macro-script variable does for each label.
#include "variables/script_object.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

const ScriptEnvironment& environment()
{
    // Built once, on the first call, and static because the scripts are handed its address. The
    // fixed time, zone and locale keep results independent of the machine's settings.
    static const ScriptEnvironment env = [] {
        ScriptEnvironment e;
        e.setCurrentTime(1735646400);
        e.setTimeZone(QTimeZone::utc());
        e.setLocale(QLocale(QStringLiteral("en_US")));
        return e;
    }();
    return env;
}

// Compiles once, outside the timed loop; a text that does not compile is reported as skipped, not
// timed.
void runScript(benchmark::State& state, const char* text, const char* input, int type,
               const char* value)
{
    CScriptObject script(&environment());
    if (!script.Compile(QByteArray(text))) {
        state.SkipWithError("does not compile");
        return;
    }
    const QString name = QString::fromLatin1(input);
    const QString data = QString::fromLatin1(value);
    for (auto _ : state) {
        script.SetVariable(name, type, data);
        script.Run();
        benchmark::DoNotOptimize(script.GetResult());
    }
    state.SetItemsProcessed(state.iterations());
}

void Concatenation(benchmark::State& state)
{
    runScript(state, "RETURN CODE$ + \"-\" + CHR$(65)", "CODE", 39, "4006381333931");
}
BENCHMARK(Concatenation);

// Rounds to hundredths: 12.34 * 1.2 is 14.808, and INT(1480.8 + 0.5) gives 1481. The zero put
// before the remainder matters below 10, where 5 must come out as 05.
void Price(benchmark::State& state)
{
    runScript(state,
              "P# = FVAL(PRICE$) * 1.2\nP = INT(P# * 100.0 + 0.5)\n"
              "C$ = \"0\" + STR$(P MOD 100)\nRETURN STR$(P / 100) + \".\" + RIGHT$(C$, 2)",
              "PRICE", 39, "12.34");
}
BENCHMARK(Price);

// One item is a whole run, which makes 200 CSUM$ calls, two in each round.
void CheckLoop(benchmark::State& state)
{
    runScript(state, "FOR I = 1 TO 100\nR$ = CSUM$(7, DATA$) + CSUM$(1, DATA$)\nNEXT I\nRETURN R$",
              "DATA", 39, "629104150021");
}
BENCHMARK(CheckLoop);

void Compile(benchmark::State& state)
{
    const QByteArray text = "P# = FVAL(PRICE$) * 1.2\nP = INT(P# * 100.0 + 0.5)\n"
                            "C$ = \"0\" + STR$(P MOD 100)\n"
                            "RETURN STR$(P / 100) + \".\" + RIGHT$(C$, 2)";
    // A fresh script object each time, so its construction and destruction count too; the text is
    // the one Price runs.
    for (auto _ : state) {
        CScriptObject script(&environment());
        benchmark::DoNotOptimize(script.Compile(text));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Compile);

} // namespace

BENCHMARK_MAIN();
