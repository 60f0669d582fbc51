// A record of the calls a window made on the host, with their arguments as text, and the
// scripted answers the host gives back.
#pragma once

#include "host/ZemTypes.h"

#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace zem::test {

struct Call {
    std::string name;
    std::vector<std::string> args;
};

std::string describe(int value);
std::string describe(unsigned value);
std::string describe(bool value);
std::string describe(float value);
std::string describe(const ZChar* text);  // UTF-8, or "null"
std::string describe(ZChar* text);
std::string describe(const void* pointer);  // "null" or "ptr"
template <typename T>
std::string describe(const T& value) requires(!std::is_pointer_v<T>) {
    return "ref";
}
std::string toUtf8(const std::u16string& text);
std::u16string toUtf16(const std::string& text);

class CallLog {
public:
    // The first part is the operation's name, the rest its arguments.
    void record(std::initializer_list<std::string> parts);
    const std::vector<Call>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

    // Calls made to one operation, in order.
    std::vector<Call> callsTo(const std::string& name) const;
    int count(const std::string& name) const;
    bool called(const std::string& name) const { return count(name) > 0; }
    // Names of all calls in order, for asserting on sequences.
    std::vector<std::string> names() const;

    // Scripted answers: queued answers are used first, then the operation's fixed answer, then 0.
    void queueAnswer(const std::string& name, double value) { m_queued[name].push_back(value); }
    void setAnswer(const std::string& name, double value) { m_fixed[name] = value; }
    int answer(const std::string& name);
    double answerReal(const std::string& name);

private:
    std::vector<Call> m_calls;
    std::map<std::string, std::deque<double>> m_queued;
    std::map<std::string, double> m_fixed;
};

}  // namespace zem::test
