#pragma once

// The load and save progress of the document: stepped once per record.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void StepIt() = 0;
};
// Set by the document while it serialises; none otherwise.
extern ProgressSink* theProgressDialog;
