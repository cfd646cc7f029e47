#ifndef TROVANE_LOG_HPP
#define TROVANE_LOG_HPP

#include <initializer_list>
#include <string>
#include <vector>

// The engine's message sink: every message becomes one line on standard
// error, or in the innermost live Log::Capture.
class Log
{
public:
    // One value for a "%s" (text) or "%d" (int) directive. Floating-point
    // values are refused at compile time instead of being cut to an int.
    class Value
    {
    public:
        Value(const char* aText) : isText(true), text(aText) {}
        Value(const std::string& aText) : isText(true), text(aText.c_str()) {}
        Value(int aNumber) : isText(false), number(aNumber) {}
        Value(double) = delete;

        bool IsText() const { return isText; }
        const char* Text() const { return text; }
        int Number() const { return number; }

    private:
        bool isText;
        const char* text = nullptr;
        int number = 0;
    };

    // Only "%s" and "%d" are directives, each taking the next value. A
    // directive whose value is missing or of the other kind is written as
    // it stands; values left over are ignored.
    template <typename... Values>
    static void PrintFormat(std::string format, const Values&... values)
    {
        PrintLine(Format(format, {Value(values)...}));
    }

    static void PrintLine(const std::string& message);
    // Reports the message when the condition is false, then returns.
    static void Assert(bool condition, const std::string& message);

    static std::string Format(const std::string& format, std::initializer_list<Value> values);

    // While one lives, messages go to its lines instead of standard error.
    class Capture
    {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        const std::vector<std::string>& Lines() const { return lines; }

    private:
        friend class Log;
        std::vector<std::string> lines;
        Capture* previous;
    };
};

#endif
