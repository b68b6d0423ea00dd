// Prints how the autopilot does on the shipped levels with every car, on the kinematic model:
//   kb_level_report [--faults] [--draw CAR] [--trace CAR] [--suggest-fuel] [level | file ...]
// --faults drives a sloppier car (less steering, late commands); --draw prints the course and one
// car's plan at 1 m a character; --trace prints that car's run frame by frame.
// --suggest-fuel prints, for each level, the fuel rate at which the car that needs most leaves
// 60% (level 1) to 35% (level 60) of a tank at its emptiest.
// One row a level: for each car the frames to the bay and the least fuel the tank held, then the
// planning time. Not a test: the numbers are for reading (the tests hold the limits).
#include "CourseRun.h"

#include "game/level/maps/LevelGeometry.h"
#include "vehicle/CarSpec.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kb;

// The course at 1 m a character with one car's planned path: '#' solid, 'o' forward, 'x' reverse,
// digits the checkpoint gates, 'P' the bay.
void draw(const game::CourseLayout& course, const vehicle::CarSpec& spec) {
    game::autopilot::Autopilot pilot(course, game::autopilot::CarDims::of(spec));
    pilot.plan(course.spawn);
    int w = static_cast<int>(course.maxX - course.minX), h = static_cast<int>(course.maxZ - course.minZ);
    std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), ' '));
    auto put = [&](float x, float z, char c) {
        int ix = static_cast<int>(x - course.minX), iz = static_cast<int>(course.maxZ - z);
        if (ix >= 0 && iz >= 0 && ix < w && iz < h) rows[static_cast<size_t>(iz)][static_cast<size_t>(ix)] = c;
    };
    for (int iz = 0; iz < h; ++iz)
        for (int ix = 0; ix < w; ++ix) {
            float x = course.minX + static_cast<float>(ix) + 0.5f, z = course.maxZ - static_cast<float>(iz) - 0.5f;
            for (const auto& o : course.obstacles)
                if (o.box.contains(x, z)) put(x, z, '#');
            if (course.bay.area.contains(x, z)) put(x, z, 'P');
            for (const auto& cp : course.checkpoints)
                if (cp.trigger.contains(x, z)) put(x, z, static_cast<char>('0' + cp.number));
        }
    for (const auto& seg : pilot.path().segments)
        for (const auto& p : seg.points) put(p.x, p.z, seg.direction > 0 ? 'o' : 'x');
    for (const auto& r : rows) std::printf("  %s\n", r.c_str());
}

int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::string drawCar, traceCar;
    bool suggest = false;
    std::vector<std::string> suggestions;
    test::RunOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        char rel[64];
        std::snprintf(rel, sizeof rel, "levels/level%02d.txt", std::atoi(a.c_str()));
        if (a == "--faults") options.faults = {0.92f, 3};
        else if (a == "--draw" && i + 1 < argc) drawCar = argv[++i];
        else if (a == "--trace" && i + 1 < argc) traceCar = argv[++i];
        else if (a == "--suggest-fuel") suggest = true;
        else if (a.find('.') != std::string::npos) files.push_back(a);
        else files.push_back(std::string(KB_CONTENT_DIR) + "/" + rel);
    }
    if (files.empty())
        for (int n = 1; n <= 60; ++n) {
            char rel[64];
            std::snprintf(rel, sizeof rel, "levels/level%02d.txt", n);
            files.push_back(std::string(KB_CONTENT_DIR) + "/" + rel);
        }

    std::printf("%-5s %-28s", "level", "title");
    for (const auto& spec : vehicle::kCarSpecs) std::printf(" %-14.*s", static_cast<int>(spec.name.size()), spec.name.data());
    std::printf(" %8s\n", "plan ms");
    double totalPlan = 0;
    int failures = 0;
    auto wall = std::chrono::steady_clock::now();
    for (const auto& file : files) {
        std::string label = file.rfind(KB_CONTENT_DIR, 0) == 0 ? file.substr(std::string(KB_CONTENT_DIR).size() + 1) : file;
        std::vector<game::Diagnostic> problems;
        auto course = game::LevelGeometry::load(file, label, problems);
        if (!course) {
            for (const auto& p : problems) std::printf("%s\n", p.text().c_str());
            ++failures;
            continue;
        }
        for (const auto& spec : vehicle::kCarSpecs)
            if (drawCar == spec.name) draw(*course, spec);
        std::printf("%-5d %-28.28s", course->number, course->title.c_str());
        double plan = 0;
        int worst = 0, totalFrames = 0;
        std::vector<std::string> notes;
        for (const auto& spec : vehicle::kCarSpecs) {
            test::RunOptions carOptions = options;
            carOptions.trace = traceCar == spec.name;
            auto r = test::runCourse(*course, spec, carOptions);
            plan += r.planSeconds;
            worst = std::max(worst, r.worstStretch);
            totalFrames = std::max(totalFrames, r.frames);
            if (r.cleared)
                std::printf(" %5d f %3.0f%% %c%d", r.frames, static_cast<double>(r.lowestFuel * 100), r.replans ? '!' : ' ',
                            r.directionChanges);
            else {
                std::printf(" %-14s", "FAIL");
                char track[48];
                std::snprintf(track, sizeof track, " (tracking off by up to %.2f m)", static_cast<double>(r.worstTracking));
                notes.push_back(std::string(spec.name) + ": " + r.failure + track);
                ++failures;
            }
        }
        totalPlan += plan;
        if (suggest && worst > 0) {
            double use = 0.40 + 0.25 * (course->number - 1) / 59.0;
            char line[160];
            std::snprintf(line, sizeof line, "level %d fuel %.2g (worst stretch %d frames, longest run %d frames)", course->number,
                          use / worst, worst, totalFrames);
            suggestions.push_back(line);
        }
        std::printf(" %8.0f\n", plan * 1000);
        for (const auto& note : notes) std::printf("      %s\n", note.c_str());
        std::fflush(stdout);
    }
    for (const auto& line : suggestions) std::printf("%s\n", line.c_str());
    double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    std::printf("planning %.2f s in all, %.2f s wall clock, %d failures\n", totalPlan, wallSeconds, failures);
    return failures ? 1 : 0;
}
