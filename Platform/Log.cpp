/*
 * Formats messages and sends them to one destination. PrintFormat goes through Format, and Assert
 * builds its own text, but both end in PrintLine, which picks the destination from activeCapture.
 */
#include "Log.hpp"

#include <iostream>

namespace
{
Log::Capture* activeCapture = nullptr;

// Appends the value for the directive letter, or the directive itself when
// the value does not fit it.
void AppendDirective(std::string& out, char letter, const Log::Value* value)
{
    const bool fits = value != nullptr && value->IsText() == (letter == 's');
    if (!fits)
    {
        out += '%';
        out += letter;
    }
    else if (letter == 'd')
    {
        out += std::to_string(value->Number());
    }
    else
    {
        out += value->Text() != nullptr ? value->Text() : "(null)";
    }
}
}

std::string Log::Format(const std::string& format, std::initializer_list<Value> values)
{
    std::string out;
    const Value* next = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        // A percent sign before another character, or at the end, is copied as it is, so "%%"
        // stays two signs.
        const bool isDirective = format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd');
        if (!isDirective)
        {
            out += format[i];
            continue;
        }
        // A value of the wrong kind is used up too: "%s %d" with 7 and 3 gives "%s 3".
        const Value* value = next != values.end() ? next++ : nullptr;
        AppendDirective(out, format[++i], value);
    }
    return out;
}

void Log::PrintLine(const std::string& message)
{
    if (activeCapture != nullptr)
    {
        activeCapture->lines.push_back(message);
        return;
    }
    std::cerr << message << '\n';
}

void Log::Assert(bool condition, const std::string& message)
{
    if (!condition)
    {
        PrintLine("Assertion failed: " + message);
    }
}

// Captures form a stack through previous, so they must be destroyed in reverse order of creation.
Log::Capture::Capture() : previous(activeCapture)
{
    activeCapture = this;
}

Log::Capture::~Capture()
{
    activeCapture = previous;
}
