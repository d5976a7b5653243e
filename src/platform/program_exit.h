#pragma once

namespace kestrova {

// The one place where a fatal failure ends the program; tests replace it to stay alive.
class ProgramExit {
public:
    virtual ~ProgramExit() = default;
    virtual void terminate(int exitCode) = 0;
    virtual bool terminated() const = 0;
};

class SystemProgramExit final : public ProgramExit {
public:
    [[noreturn]] void terminate(int exitCode) override;
    bool terminated() const override { return false; }
};

} // namespace kestrova
