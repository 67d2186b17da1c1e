#pragma once

#include <exception>
#include <utility>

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
    void keep(std::exception_ptr failure)
    {
        if (!_first)
            _first = std::move(failure);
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
