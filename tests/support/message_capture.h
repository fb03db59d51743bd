#pragma once

#include "platform/messages.h"

#include <QList>

#include <deque>

// Records the messages the code under test shows instead of opening message
// boxes, and answers them: with queued answers first, then with the default.
class MessageCapture : public platform::MessageSink
{
public:
    explicit MessageCapture(int defaultAnswer = platform::IDOK) : m_default(defaultAnswer)
    {
        m_previous = platform::setMessageSink(this);
    }
    ~MessageCapture() override { platform::setMessageSink(m_previous); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    int show(const platform::Message& m) override
    {
        messages.append(m);
        if (!m_answers.empty()) {
            const int a = m_answers.front();
            m_answers.pop_front();
            return a;
        }
        return m_default;
    }

    void answerNext(int answer) { m_answers.push_back(answer); }
    QList<int> ids() const
    {
        QList<int> out;
        for (const auto& m : messages)
            out << m.id;
        return out;
    }
    bool empty() const { return messages.isEmpty(); }

    QList<platform::Message> messages;

private:
    platform::MessageSink* m_previous = nullptr;
    std::deque<int> m_answers;
    int m_default;
};

// A capture whose every message stays open for a while: showing one moves a test clock on.
class SlowMessageCapture : public MessageCapture
{
public:
    SlowMessageCapture(qint64& clock, qint64 openMs) : m_clock(clock), m_openMs(openMs) {}
    int show(const platform::Message& m) override
    {
        m_clock += m_openMs;
        return MessageCapture::show(m);
    }

private:
    qint64& m_clock;
    qint64 m_openMs;
};
