#pragma once

#include <exception>

// The user abandoned loading a label (Abort in the Missing File dialog, No or
// Cancel to a question). The document ends the load without a further
// message.
class LoadAbandoned : public std::exception
{
public:
    const char* what() const noexcept override { return "label load abandoned"; }
};
