// Compiles arbitrary bytes as a macro script and runs what compiles, with a
// pinned clock and a lowered step limit (a run's cost is bounded by the limit;
// the fuzzer looks for crashes, leaks and unbounded work, not slow scripts).
#include "variables/script_object.h"
#include "variables/script_text.h"

#include <QTimeZone>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScriptEnvironment environment = [] {
        ScriptEnvironment env;
        env.setCurrentTime(1735646400);
        env.setTimeZone(QTimeZone::utc());
        env.setLocale(QLocale(QLocale::German, QLocale::Germany));
        return env;
    }();
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    CScriptObject script(&environment);
    script.SetStepLimit(20000);
    const bool compiled = script.Compile(text);
    if (!compiled && script.GetErrors().isEmpty())
        std::abort(); // a failure always says why
    if (compiled) {
        QStringList names;
        QList<int> types;
        script.GetInputs(names, types);
        for (qsizetype i = 0; i < names.size(); ++i)
            script.SetVariable(names[i], types[i], QStringLiteral("12,5"));
        script.Run();
        script.Run();
        if (script::Length(script.GetResult()) > script::MaxStringLength)
            std::abort();
    } else {
        script.Run(); // a partly built program must run safely too
    }
    return 0;
}
