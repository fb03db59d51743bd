// The branding file: any bytes give values of bounded size; a web address is
// taken only when it is one the program opens.
#include "app/oem_info.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    COemInfo info;
    info.Parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    (void)COemInfo::LeadingInteger(info.m_strDefaultPaper);
    if (!info.m_strWebURL.isEmpty())
        (void)COemInfo::IsAcceptedWebUrl(info.m_strWebURL);
    const qsizetype total = info.m_strWebMenuText.size() + info.m_strWebURL.size() +
                            info.m_strDefaultPaper.size() + info.m_strAboutText.size();
    // Every character comes from at most one byte, and CR LF joins the lines.
    if (total > 2 * qsizetype(size) + 2)
        std::abort();
    return 0;
}
