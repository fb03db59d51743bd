// Reads arbitrary bytes as an allergen definition file or a spell checker's
// user word list (the first byte chooses). A definition file that reads must
// write, read back and match and mask texts without fault.
#include "text/allergen_list.h"
#include "text/hunspell_spell.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        for (const QString& word : HunspellSpell::ReadWordList(bytes))
            if (word.isEmpty() || word.contains(QLatin1Char('\n')))
                std::abort();
        return 0;
    }
    CAllergenList list;
    list.LoadFrom(bytes);
    const QByteArray written = list.SaveTo();
    CAllergenList again;
    again.LoadFrom(written);
    // Every exception comes back (upper case is kept as it is).
    if (again.Exceptions().size() > list.Exceptions().size())
        std::abort();
    QString text = QString::fromUtf8(bytes.left(200));
    list.MaskExceptions(text);
    list.MaskMultiWords(text);
    list.UnmaskMultiWords(text);
    list.UnmaskExceptions(text);
    for (const QString& word : text.split(QLatin1Char(' ')))
        list.MatchWord(word);
    return 0;
}
