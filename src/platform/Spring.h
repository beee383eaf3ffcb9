#pragma once

#include <QObject>

#include <functional>

namespace tessel {

// The one animator: carries a value from one number to another along a damped spring or a timed
// ease-out curve, calls a per-frame callback with each frame's value and a completion once the motion
// is logically complete (the value has effectively reached its target). Every running spring is
// advanced by one frame clock: a 60 Hz timer in the program, or steps a test takes by hand while a
// `Stepped` scope lives. Owned by the view that animates; main thread.
class Spring : public QObject
{
    Q_OBJECT
public:
    // How the value travels. A spring starts with `initialVelocity` in fractions of the distance per
    // second; a curve is a cubic bezier from (0, 0) through (x1, y1) and (x2, y2) to (1, 1).
    struct Motion
    {
        enum class Kind { spring, curve };
        Kind kind = Kind::spring;
        double mass = 1.0;
        double stiffness = 0.0;
        double damping = 0.0;
        double initialVelocity = 0.0;
        double duration = 0.0;
        double x1 = 0.0, y1 = 0.0, x2 = 1.0, y2 = 1.0;

        [[nodiscard]] static Motion spring(double mass, double stiffness, double damping,
                                           double initialVelocity = 0.0);
        // A spring of unit mass with the given period (seconds) and damping fraction (1: critical).
        [[nodiscard]] static Motion response(double response, double dampingFraction,
                                             double initialVelocity = 0.0);
        // The platform's ease-out: bezier 0, 0, 0.58, 1 over `seconds`.
        [[nodiscard]] static Motion easeOut(double seconds);
        bool operator==(const Motion &) const = default;
    };

    explicit Spring(QObject *parent = nullptr);
    ~Spring() override;

    // Starts a motion from `from` to `to`, replacing any running one (whose completion never runs).
    // `onFrame` runs once per frame with the frame's value, the last time with `to` exactly; then
    // `onComplete` runs.
    void start(double from, double to, const Motion &motion, std::function<void(double)> onFrame,
               std::function<void()> onComplete = {});
    // Stops where it is; no completion runs.
    void stop();
    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] double target() const { return m_to; }

    // The value of a motion at `seconds` after its start, as a fraction of the way (0 at the start,
    // 1 at the target), and that fraction's speed per second.
    [[nodiscard]] static double progress(const Motion &motion, double seconds);
    [[nodiscard]] static double progressSpeed(const Motion &motion, double seconds);

    // While one lives, the frame clock stands still and only `step` moves it (tests, benches).
    class Stepped
    {
    public:
        Stepped();
        ~Stepped();
        Stepped(const Stepped &) = delete;
        Stepped &operator=(const Stepped &) = delete;
    };
    static constexpr double frameSeconds = 1.0 / 60.0;
    // Advances every running spring by `frames` frames of `frameSeconds`.
    static void step(int frames = 1);
    // Steps until no spring runs or `maxFrames` have passed; answers the frames taken.
    static int stepUntilIdle(int maxFrames = 600);

private:
    void advance(double seconds);
    void finish();

    double m_from = 0.0;
    double m_to = 0.0;
    double m_value = 0.0;
    double m_elapsed = 0.0;
    bool m_running = false;
    Motion m_motion;
    std::function<void(double)> m_onFrame;
    std::function<void()> m_onComplete;
};

} // namespace tessel
