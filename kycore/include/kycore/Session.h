// One render of one view: a controller thread that runs passes over the image (or its
// region) and reports through a callback, while a oneTBB arena limited to the settings' thread
// count does the pixel work. Deterministic: the same scene, camera and number of passes give
// the same film whatever the thread count. Created, started and stopped by one owner thread;
// the callback runs on the controller thread, which waits for its answer.
#pragma once

#include "kycore/Camera.h"
#include "kycore/Film.h"
#include "kycore/RenderSettings.h"
#include "kycore/Scene.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace kycore {

enum ProgressKind : int {
    ProgressBegin = 1,
    ProgressFailure = 4,
    ProgressRows = 5,     // a batch of rows of the current pass is finished
    ProgressPassEnd = 6,
};

struct RenderProgress {
    int kind = 0;
    uint32_t elapsedMs = 0;  // since the render (first start) began, over every resume
    int pass = 0;            // from 1
    int scanline = 0;        // rows of the pass finished, counted from the bottom
};

// Answer 0 to a pass end to stop there (the film keeps the pass); other answers are ignored.
using ProgressCallback = std::function<int(const RenderProgress&)>;

struct SessionSetup {
    std::shared_ptr<const Scene> scene;  // committed
    Camera camera;
    ImageSize image;
    RenderSettings settings;
    std::shared_ptr<Film> film;          // image.width x image.height
    ProgressCallback notify;
    int stopAtPass = 0;                  // > 0: end after this pass
};

class Session {
public:
    explicit Session(SessionSetup setup);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the controller; rendering continues from the film's finished passes (a resume when
    // the film holds some). Does nothing while running.
    void start();
    // Stops at once: tiles in flight finish, the unfinished pass is not counted. Waits for the
    // controller unless called from the callback itself.
    void stop();
    // Waits until the controller has ended.
    void wait();

    bool isRunning() const { return m_running.load(std::memory_order_acquire); }
    int currentPass() const { return m_currentPass.load(std::memory_order_relaxed); }
    uint64_t raysCast() const { return m_rays.load(std::memory_order_relaxed); }
    // Elapsed render time in ms over every run of this film.
    uint32_t elapsedMs() const;
    const std::string& failure() const { return m_failure; }

private:
    void run();
    bool renderPass(int pass, struct PassContext& pc);
    void renderTile(int pass, int tile, struct PassContext& pc, struct HeldTile* hold);
    void commitHeld(const struct HeldTile& tile, struct PassContext& pc);
    void tileDone(int pass, int tile, struct PassContext& pc);
    void startPass(int pass, struct PassContext& pc);
    void tryStartPass(int pass, struct PassContext& pc);
    void passReported(int pass, struct PassContext& pc);
    void stopAfter(int pass, struct PassContext& pc);

    SessionSetup m_setup;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_currentPass{0};
    std::atomic<uint64_t> m_rays{0};
    std::atomic<uint64_t> m_dispatch{0};
    std::atomic<uint64_t> m_runStartMs{0};
    std::atomic<uint64_t> m_baseElapsedMs{0};
    std::string m_failure;
};

}  // namespace kycore
