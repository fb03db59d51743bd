#include "designer/pane_mnemonics.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>

#include <functional>

namespace {

// The page a widget is on: the tab page above it, else the form.
QWidget* pageOf(QWidget* widget, QWidget* form)
{
    for (QWidget* p = widget->parentWidget(); p && p != form; p = p->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
        if (stack && qobject_cast<QTabWidget*>(stack->parentWidget()))
            return p;
    }
    return form;
}

// The caption a widget shows, and whether it is the caption of a field.
QString captionOf(QWidget* widget, bool* ofField)
{
    *ofField = false;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return {};
        *ofField = label->buddy() != nullptr;
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        *ofField = qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget);
        return button->text();
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    return {};
}

void setCaption(QWidget* widget, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
}

// Where the mnemonic goes: the first free letter that starts a word, else
// the first free letter or digit; -1 when every one is taken.
qsizetype freePlace(const QString& text, const QString& taken)
{
    const auto usable = [&](qsizetype i) {
        const QChar c = text[i];
        return c.isLetterOrNumber() && c.unicode() < 128 && !taken.contains(c.toLower());
    };
    for (qsizetype i = 0; i < text.size(); ++i)
        if ((i == 0 || !text[i - 1].isLetterOrNumber()) && usable(i))
            return i;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (usable(i))
            return i;
    return -1;
}

// The letters a caption may underline, those that start a word first.
QString candidates(const QString& text, const QString& taken)
{
    QString first, others;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i].toLower();
        if (!c.isLetterOrNumber() || c.unicode() >= 128 || taken.contains(c) || first.contains(c) ||
            others.contains(c))
            continue;
        if (i == 0 || !text[i - 1].isLetterOrNumber())
            first += c;
        else
            others += c;
    }
    for (const QChar c : std::as_const(first))
        others.remove(c);
    return first + others;
}

// A letter for as many captions as can have one (a caption that would take
// the only letter another has left takes one of its others): each caption
// in turn, moving those before it to other letters where that frees one.
QList<QChar> matchLetters(const QStringList& captions, const QString& taken)
{
    QList<QString> choices;
    for (const QString& c : captions)
        choices << candidates(c, taken);
    QList<QChar> letterOf(captions.size());
    QMap<QChar, qsizetype> holder;
    std::function<bool(qsizetype, QString&)> place = [&](qsizetype i, QString& seen) {
        for (const QChar c : std::as_const(choices[i])) {
            if (seen.contains(c))
                continue;
            seen += c;
            if (!holder.contains(c) || place(holder.value(c), seen)) {
                holder[c] = i;
                letterOf[i] = c;
                return true;
            }
        }
        return false;
    };
    for (qsizetype i = 0; i < captions.size(); ++i) {
        QString seen;
        place(i, seen);
    }
    return letterOf;
}

} // namespace

namespace pane_mnemonics {

QChar MnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

void Give(QWidget* form, const QString& taken)
{
    if (!form)
        return;
    // The letters each page's own captions take first, then the captions
    // without one in the order they were made.
    QMap<QWidget*, QString> used;
    QList<std::pair<QWidget*, QWidget*>> waiting;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        bool ofField = false;
        const QString caption = captionOf(widget, &ofField);
        if (caption.isEmpty())
            continue;
        QWidget* page = pageOf(widget, form);
        if (!used.contains(page))
            used.insert(page, taken);
        if (const QChar letter = MnemonicOf(caption); !letter.isNull())
            used[page] += letter;
        else if (ofField)
            waiting.append(std::make_pair(widget, page));
    }
    const auto give = [&used](QWidget* widget, QWidget* page, QString caption) {
        const qsizetype at = freePlace(caption, used[page]);
        if (at < 0)
            return false;
        used[page] += caption[at].toLower();
        caption.insert(at, QLatin1Char('&'));
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            group->setTitle(caption);
        else
            setCaption(widget, caption);
        return true;
    };
    // The captions of edits and lists first, as many of each page's as its
    // letters allow.
    QList<std::pair<QGroupBox*, QWidget*>> groups;
    for (auto at = used.begin(); at != used.end(); ++at) {
        QWidget* page = at.key();
        QList<QLabel*> labels;
        QStringList captions;
        for (const auto& [widget, on] : waiting)
            if (auto* label = qobject_cast<QLabel*>(widget); label && on == page)
                labels << label, captions << label->text();
        const QList<QChar> letters = matchLetters(captions, at.value());
        for (qsizetype i = 0; i < labels.size(); ++i) {
            QLabel* label = labels[i];
            if (!letters[i].isNull()) {
                QString text = label->text();
                qsizetype place = -1;
                for (qsizetype k = 0; k < text.size() && place < 0; ++k)
                    if (text[k].toLower() == letters[i] &&
                        (k == 0 || !text[k - 1].isLetterOrNumber()))
                        place = k;
                if (place < 0)
                    place = text.indexOf(letters[i], 0, Qt::CaseInsensitive);
                text.insert(place, QLatin1Char('&'));
                label->setText(text);
                at.value() += letters[i];
                continue;
            }
            // A caption whose every letter is taken ("X" of a second point):
            // its group's title takes the keyboard to the group's first field.
            for (QWidget* p = label->parentWidget(); p && p != page; p = p->parentWidget()) {
                auto* group = qobject_cast<QGroupBox*>(p);
                if (group && !group->isCheckable()) {
                    if (MnemonicOf(group->title()).isNull() &&
                        !groups.contains(std::make_pair(group, page)))
                        groups.append(std::make_pair(group, page));
                    break;
                }
            }
        }
    }
    for (const auto& [group, page] : groups)
        give(group, page, group->title());
    // Check boxes and radio buttons, which a click or Space also reaches,
    // take the letters left.
    for (const auto& [widget, page] : waiting)
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            give(button, page, button->text());
}

} // namespace pane_mnemonics
