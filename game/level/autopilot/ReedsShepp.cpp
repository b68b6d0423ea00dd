/*
 * Finds the ways a car with a fixed turning radius can drive from one pose to another by full-lock
 * arcs and straights, forwards and backwards. Each formula solves one pattern of letters in a
 * unit-radius frame; csc to ccscc call it on mirrored and reversed goals to cover the related
 * patterns and collect the hits. candidates converts the poses into that frame and the words back
 * into metres, without checking them. arrives drives a word with advance to see whether it ends at
 * the goal, and paths keeps just the words that pass.
 */
#include "ReedsShepp.h"

#include "PlanMath.h"

#include <algorithm>
#include <cmath>

namespace kb::game::autopilot {

namespace {

// The formulas work in the textbook frame: unit radius, heading phi counter-clockwise from the
// x axis, the start at the origin facing x. The game's (z, x, heading) is exactly that frame, so
// "L" (phi grows) is the game's turn to the right.
constexpr double kPiD = 3.14159265358979323846;
// Slack for sign tests: a length that should be 0 but rounds to -1e-12 still counts as
// non-negative.
constexpr double kZero = 1e-9;

// Wraps an angle into [-pi, pi]; both ends are possible results.
double mod2pi(double x) {
    // fmod is x itself below a whole turn, which is nearly always.
    double v = std::abs(x) < 2 * kPiD ? x : std::fmod(x, 2 * kPiD);
    if (v < -kPiD) v += 2 * kPiD;
    else if (v > kPiD) v -= 2 * kPiD;
    return v;
}
void polar(double x, double y, double& r, double& theta) {
    r = std::sqrt(x * x + y * y);
    theta = std::atan2(y, x);
}
// First and last arc of the four-arc words, from the two middle ones (u, v) and the goal's offset
// (xi, eta). The sign of t2 picks between two solutions half a turn apart; omega is then whatever
// turn is left to reach heading phi.
void tauOmega(double u, double v, double xi, double eta, double phi, double& tau, double& omega) {
    double delta = mod2pi(u - v), a = std::sin(u) - std::sin(delta), b = std::cos(u) - std::cos(delta) - 1.;
    double t1 = std::atan2(eta * a - xi * b, xi * a + eta * b), t2 = 2. * (std::cos(delta) - std::cos(v) - std::cos(u)) + 3;
    tau = (t2 < 0) ? mod2pi(t1 + kPiD) : mod2pi(t1);
    omega = mod2pi(tau - u + v - phi);
}

// The formulas return true when the word exists with the signs they require. On false, t, u and v
// may be half written and must not be used.
bool LpSpLp(double x, double y, double phi, double& t, double& u, double& v) {
    // Offset between the centres of the first and last left-hand circles: its length is the
    // straight, its direction the first arc. For a goal at (4, 0) with phi 0 that gives u = 4, t =
    // 0, v = 0.
    polar(x - std::sin(phi), y - 1. + std::cos(phi), u, t);
    if (t >= -kZero) {
        v = mod2pi(phi - t);
        if (v >= -kZero) return true;
    }
    return false;
}
bool LpSpRp(double x, double y, double phi, double& t, double& u, double& v) {
    double t1, u1;
    polar(x + std::sin(phi), y - 1. - std::cos(phi), u1, t1);
    u1 = u1 * u1;
    // The straight crosses between circles on opposite sides, which needs centres at least 2
    // apart. Centres 4 apart give u = sqrt(16 - 4), about 3.46.
    if (u1 >= 4.) {
        u = std::sqrt(u1 - 4.);
        double theta = std::atan2(2., u);
        t = mod2pi(t1 + theta);
        v = mod2pi(t - phi);
        return t >= -kZero && v >= -kZero;
    }
    return false;
}
bool LpRmL(double x, double y, double phi, double& t, double& u, double& v) {
    double xi = x - std::sin(phi), eta = y - 1. + std::cos(phi), u1, theta;
    polar(xi, eta, u1, theta);
    // The middle circle touches both outer ones, so their centres are at most 4 apart; beyond that
    // asin has no value. At exactly 4, u is -pi.
    if (u1 <= 4.) {
        u = -2. * std::asin(.25 * u1);
        t = mod2pi(theta + .5 * u + kPiD);
        v = mod2pi(phi - t + u);
        return t >= -kZero && u <= kZero;
    }
    return false;
}
bool LpRupLumRm(double x, double y, double phi, double& t, double& u, double& v) {
    double xi = x + std::sin(phi), eta = y - 1. - std::cos(phi), rho = .25 * (2. + std::sqrt(xi * xi + eta * eta));
    // Holds for centres up to 2 apart. rho is never below 0.5, so u lies between 0 and pi/3.
    if (rho <= 1.) {
        u = std::acos(rho);
        tauOmega(u, -u, xi, eta, phi, t, v);
        return t >= -kZero && v <= kZero;
    }
    return false;
}
bool LpRumLumRp(double x, double y, double phi, double& t, double& u, double& v) {
    double xi = x + std::sin(phi), eta = y - 1. - std::cos(phi), rho = (20. - xi * xi - eta * eta) / 16.;
    // Keeps acos in its domain; it means a squared centre distance from 4 to 20.
    if (rho >= 0 && rho <= 1) {
        u = -std::acos(rho);
        if (u >= -.5 * kPiD) {
            tauOmega(u, u, xi, eta, phi, t, v);
            return t >= -kZero && v >= -kZero;
        }
    }
    return false;
}
// Solves for three lengths only: the second arc is a fixed quarter turn that ccsc inserts.
bool LpRmSmLm(double x, double y, double phi, double& t, double& u, double& v) {
    double xi = x - std::sin(phi), eta = y - 1. + std::cos(phi), rho, theta;
    polar(xi, eta, rho, theta);
    if (rho >= 2.) {
        double r = std::sqrt(rho * rho - 4.);
        // The straight must be driven backwards, so this passes only from r = 2 on, a centre
        // distance of sqrt(8).
        u = 2. - r;
        t = mod2pi(theta + std::atan2(r, -2.));
        v = mod2pi(phi - .5 * kPiD - t);
        return t >= -kZero && u <= kZero && v <= kZero;
    }
    return false;
}
bool LpRmSmRm(double x, double y, double phi, double& t, double& u, double& v) {
    double xi = x + std::sin(phi), eta = y - 1. - std::cos(phi), rho, theta;
    // Swapped arguments measure the direction a quarter turn round, so theta is the first arc as
    // it stands.
    polar(-eta, xi, rho, theta);
    if (rho >= 2.) {
        t = theta;
        u = 2. - rho;
        v = mod2pi(t + .5 * kPiD - phi);
        return t >= -kZero && u <= kZero && v <= kZero;
    }
    return false;
}
bool LpRmSLmRp(double x, double y, double phi, double& t, double& u, double& v) {
    double xi = x + std::sin(phi), eta = y - 1. - std::cos(phi), rho, theta;
    polar(xi, eta, rho, theta);
    if (rho >= 2.) {
        // Both inner arcs are fixed quarter turns, added by ccscc. u reaches 0 at a squared centre
        // distance of 20; anything nearer is refused.
        u = 4. - std::sqrt(rho * rho - 4.);
        if (u <= kZero) {
            t = mod2pi(std::atan2((4 - u) * xi - 2 * eta, -2 * xi + (u - 4) * eta));
            v = mod2pi(t - phi);
            return t >= -kZero && v >= -kZero;
        }
    }
    return false;
}

// A word in unit lengths: letters 'L', 'R', 'S' with signed lengths.
struct Word {
    // Points to a string literal; its terminating zero ends the word, and the lengths past it are
    // 0.
    const char* letters;
    double len[5];
};

// Every formula below adds at most one word: 44 in all.
class Collector {
public:
    // Only the first count entries are set. add does not check the capacity, so new formulas must
    // keep the total within 48.
    std::array<Word, 48> words;
    size_t count = 0;
    void add(const char* letters, double a, double b, double c, double d = 0, double e = 0) {
        words[count++] = {letters, {a, b, c, d, e}};
    }
};

// One formula serves four words. Negating x and phi swaps forwards and backwards, so the lengths
// are negated; negating y and phi mirrors the plane, so L and R swap; doing both negates just x
// and y. A goal at (-4, 0), phi 0, is solved as (4, 0) and comes back as a straight of -4.
void csc(double x, double y, double phi, Collector& out) {
    double t, u, v;
    if (LpSpLp(x, y, phi, t, u, v)) out.add("LSL", t, u, v);
    if (LpSpLp(-x, y, -phi, t, u, v)) out.add("LSL", -t, -u, -v);
    if (LpSpLp(x, -y, -phi, t, u, v)) out.add("RSR", t, u, v);
    if (LpSpLp(-x, -y, phi, t, u, v)) out.add("RSR", -t, -u, -v);
    if (LpSpRp(x, y, phi, t, u, v)) out.add("LSR", t, u, v);
    if (LpSpRp(-x, y, -phi, t, u, v)) out.add("LSR", -t, -u, -v);
    if (LpSpRp(x, -y, -phi, t, u, v)) out.add("RSL", t, u, v);
    if (LpSpRp(-x, -y, phi, t, u, v)) out.add("RSL", -t, -u, -v);
}

void ccc(double x, double y, double phi, Collector& out) {
    double t, u, v;
    if (LpRmL(x, y, phi, t, u, v)) out.add("LRL", t, u, v);
    if (LpRmL(-x, y, -phi, t, u, v)) out.add("LRL", -t, -u, -v);
    if (LpRmL(x, -y, -phi, t, u, v)) out.add("RLR", t, u, v);
    if (LpRmL(-x, -y, phi, t, u, v)) out.add("RLR", -t, -u, -v);
    // The goal for the same drive taken in reverse order; its solutions are therefore added as v,
    // u, t.
    double xb = x * std::cos(phi) + y * std::sin(phi), yb = x * std::sin(phi) - y * std::cos(phi);
    if (LpRmL(xb, yb, phi, t, u, v)) out.add("LRL", v, u, t);
    if (LpRmL(-xb, yb, -phi, t, u, v)) out.add("LRL", -v, -u, -t);
    if (LpRmL(xb, -yb, -phi, t, u, v)) out.add("RLR", v, u, t);
    if (LpRmL(-xb, -yb, phi, t, u, v)) out.add("RLR", -v, -u, -t);
}

void cccc(double x, double y, double phi, Collector& out) {
    double t, u, v;
    if (LpRupLumRm(x, y, phi, t, u, v)) out.add("LRLR", t, u, -u, v);
    if (LpRupLumRm(-x, y, -phi, t, u, v)) out.add("LRLR", -t, -u, u, -v);
    if (LpRupLumRm(x, -y, -phi, t, u, v)) out.add("RLRL", t, u, -u, v);
    if (LpRupLumRm(-x, -y, phi, t, u, v)) out.add("RLRL", -t, -u, u, -v);
    if (LpRumLumRp(x, y, phi, t, u, v)) out.add("LRLR", t, u, u, v);
    if (LpRumLumRp(-x, y, -phi, t, u, v)) out.add("LRLR", -t, -u, -u, -v);
    if (LpRumLumRp(x, -y, -phi, t, u, v)) out.add("RLRL", t, u, u, v);
    if (LpRumLumRp(-x, -y, phi, t, u, v)) out.add("RLRL", -t, -u, -u, -v);
}

void ccsc(double x, double y, double phi, Collector& out) {
    double t, u, v;
    // The fixed quarter turn. Its sign must flip together with t, u and v.
    const double h = .5 * kPiD;
    if (LpRmSmLm(x, y, phi, t, u, v)) out.add("LRSL", t, -h, u, v);
    if (LpRmSmLm(-x, y, -phi, t, u, v)) out.add("LRSL", -t, h, -u, -v);
    if (LpRmSmLm(x, -y, -phi, t, u, v)) out.add("RLSR", t, -h, u, v);
    if (LpRmSmLm(-x, -y, phi, t, u, v)) out.add("RLSR", -t, h, -u, -v);
    if (LpRmSmRm(x, y, phi, t, u, v)) out.add("LRSR", t, -h, u, v);
    if (LpRmSmRm(-x, y, -phi, t, u, v)) out.add("LRSR", -t, h, -u, -v);
    if (LpRmSmRm(x, -y, -phi, t, u, v)) out.add("RLSL", t, -h, u, v);
    if (LpRmSmRm(-x, -y, phi, t, u, v)) out.add("RLSL", -t, h, -u, -v);
    // Reverse order turns LRSL into LSRL and LRSR into RSRL, so the quarter turn moves to third
    // place.
    double xb = x * std::cos(phi) + y * std::sin(phi), yb = x * std::sin(phi) - y * std::cos(phi);
    if (LpRmSmLm(xb, yb, phi, t, u, v)) out.add("LSRL", v, u, -h, t);
    if (LpRmSmLm(-xb, yb, -phi, t, u, v)) out.add("LSRL", -v, -u, h, -t);
    if (LpRmSmLm(xb, -yb, -phi, t, u, v)) out.add("RSLR", v, u, -h, t);
    if (LpRmSmLm(-xb, -yb, phi, t, u, v)) out.add("RSLR", -v, -u, h, -t);
    if (LpRmSmRm(xb, yb, phi, t, u, v)) out.add("RSRL", v, u, -h, t);
    if (LpRmSmRm(-xb, yb, -phi, t, u, v)) out.add("RSRL", -v, -u, h, -t);
    if (LpRmSmRm(xb, -yb, -phi, t, u, v)) out.add("LSLR", v, u, -h, t);
    if (LpRmSmRm(-xb, -yb, phi, t, u, v)) out.add("LSLR", -v, -u, h, -t);
}

// Read backwards, LRSLR is RLSRL, which the mirrored calls already cover, so no reverse-order goal
// is used.
void ccscc(double x, double y, double phi, Collector& out) {
    double t, u, v;
    const double h = .5 * kPiD;
    if (LpRmSLmRp(x, y, phi, t, u, v)) out.add("LRSLR", t, -h, u, -h, v);
    if (LpRmSLmRp(-x, y, -phi, t, u, v)) out.add("LRSLR", -t, h, -u, h, -v);
    if (LpRmSLmRp(x, -y, -phi, t, u, v)) out.add("RLSRL", t, -h, u, -h, v);
    if (LpRmSLmRp(-x, -y, phi, t, u, v)) out.add("RLSRL", -t, h, -u, h, -v);
}

} // namespace

float RsPath::length() const {
    float total = 0;
    // Backward segments have negative lengths: 3 m forwards and 2 m back make 5 m.
    for (const auto& s : segments) total += std::abs(s.length);
    return total;
}

// Precomputes the part of a move that does not depend on the pose, so one step can be applied to
// many poses. half is half the heading change.
ArcStep ArcStep::of(float k, float distance) {
    // Along the chord of the arc: stable for any curvature, straight lines included.
    float half = k * distance / 2;
    // sin(half)/half tends to 1, and below 1e-4 differs from it by less than a float can show, so
    // the division by zero on straights is avoided at no cost. With k = 0.2 and 5 m, half is 0.5
    // and the chord about 4.79 m. A negative distance gives a negative chord.
    return {half, std::abs(half) < 1e-4f ? distance : distance * std::sin(half) / half};
}

Pose ReedsShepp::advance(const Pose& p, const ArcStep& step) {
    // An arc's chord points along the heading halfway through it. Heading 0 faces +z, hence sin
    // for x and cos for z.
    float mid = p.heading + step.half;
    return {p.x + step.chord * std::sin(mid), p.z + step.chord * std::cos(mid), wrapNear(p.heading + 2 * step.half)};
}

std::vector<RsPath> ReedsShepp::paths(const Pose& from, const Pose& to, float radius) {
    std::vector<RsPath> out;
    candidates(from, to, radius, out);
    out.erase(std::remove_if(out.begin(), out.end(), [&](const RsPath& w) { return !arrives(from, to, radius, w); }), out.end());
    return out;
}

// Replaces the contents of out with unchecked words, in the fixed order of the formulas, not by
// length. Callers must run arrives on a word before relying on it. radius must not be 0, since the
// offsets are divided by it.
void ReedsShepp::candidates(const Pose& from, const Pose& to, float radius, std::vector<RsPath>& out) {
    double dx = static_cast<double>(to.z - from.z), dy = static_cast<double>(to.x - from.x);
    double c = std::cos(static_cast<double>(from.heading)), s = std::sin(static_cast<double>(from.heading));
    double r = static_cast<double>(radius);
    // Turns the offset into the start's frame and scales it to unit radius: 10 m straight ahead at
    // radius 5 becomes x = 2, y = 0.
    double x = (c * dx + s * dy) / r, y = (-s * dx + c * dy) / r, phi = mod2pi(static_cast<double>(to.heading - from.heading));
    Collector words;
    csc(x, y, phi, words);
    ccc(x, y, phi, words);
    cccc(x, y, phi, words);
    ccsc(x, y, phi, words);
    ccscc(x, y, phi, words);

    out.clear();
    for (size_t wi = 0; wi < words.count; ++wi) {
        const Word& w = words.words[wi];
        RsPath path;
        for (int i = 0; w.letters[i]; ++i) {
            // Drops empty pieces. When both poses are equal this can leave a word with no
            // segments, which is still added and has length 0.
            if (std::abs(w.len[i]) < 1e-9) continue;
            RsSegment seg;
            seg.turn = w.letters[i] == 'L' ? 1 : w.letters[i] == 'R' ? -1 : 0;
            // Times the radius, radians of arc and unit lengths of straight both become metres;
            // the sign stays as the driving direction.
            seg.length = static_cast<float>(w.len[i] * r);
            path.segments.push_back(seg);
        }
        out.push_back(path);
    }
}

bool ReedsShepp::arrives(const Pose& from, const Pose& to, float radius, const RsPath& word) {
    Pose p = from;
    for (const RsSegment& seg : word.segments) p = advance(p, static_cast<float>(seg.turn) / radius, seg.length);
    // 1 mm per metre of radius, at least 1 mm: 5 mm at radius 5. Float rounding in the driven arcs
    // grows with their size.
    float tolerance = 1e-3f * std::max(1.0f, radius);
    // The heading difference is wrapped so that headings just either side of pi count as close.
    return !(std::hypot(p.x - to.x, p.z - to.z) > tolerance || std::abs(wrapAngle(p.heading - to.heading)) > 1e-3f);
}

} // namespace kb::game::autopilot
