#pragma once

#include <exception>

namespace corvane {

// Runs every step and keeps the first failure, so that one bad item does not
// leave the alerts after it unarmed.
class FirstFailure
{
public:
    template<typename Step> void attempt(Step &&step)
    {
        try {
            step();
        } catch (...) {
            if (!_first)
                _first = std::current_exception();
        }
    }
    void rethrow() const
    {
        if (_first)
            std::rethrow_exception(_first);
    }

private:
    std::exception_ptr _first;
};

} // namespace corvane
