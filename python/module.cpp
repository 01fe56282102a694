// The Python module's native part, pyrokit._pyrokit: one round as an
// episode (Round) and a vector of rounds (Vector), over python/round_env.h.
// Each step writes into arrays the Python side made once, so a step costs
// one call and no allocation; the vector steps with the GIL released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "python/round_env.h"

namespace py = pybind11;
using namespace pyenv;

namespace {

// An array the step writes into: it must be the caller's own, of the
// element type and size, in one piece and writable (a converted copy would
// take the writes and be thrown away).
template <typename T>
T* Buffer(py::array& a, py::ssize_t size, const char* what) {
    if (!a.dtype().is(py::dtype::of<T>()))
        throw py::type_error(std::string(what) + " must be an array of " + std::string(py::str(py::dtype::of<T>())));
    // The total is checked, not the shape: a 4 x kPlayerFields array and a flat one of the same
    // length both pass, since the writers use flat indexes.
    if (a.size() != size)
        throw py::value_error(std::string(what) + " must have " + std::to_string(size) + " elements, not " +
                              std::to_string(a.size()));
    if (!(a.flags() & py::array::c_style) || !a.writeable())
        throw py::value_error(std::string(what) + " must be one writable C-ordered block");
    // The pointer is borrowed, so whoever keeps it must keep the array too: PyRound holds its five
    // as members, while PyVector's Step has them as arguments for the length of the call.
    return static_cast<T*>(a.mutable_data());
}

// The state's bytes: a fixed header, the round record as it lies in memory,
// then the demo's re-seed values the episode follows.
constexpr char kStateMagic[8] = {'P', 'Y', 'R', 'O', 'R', 'N', 'D', '1'};
// Copied by memcpy in the machine's own byte order. The fields add up to 8 + 4 + 4 + 8 + 8 + 4 + 4
// + 1 + 7 = 48 bytes, with frame at 16 and checksum at 24. roundSize tells a record of another
// layout, given counts the re-seed values behind the record, and pad fills the tail with named
// bytes.
struct StateHeader {
    char magic[8];
    uint32_t roundSize;
    uint32_t seed;
    int64_t frame;
    uint64_t checksum;
    uint32_t given;
    uint8_t comHeld[4];
    uint8_t done;
    uint8_t pad[7];
};
static_assert(std::is_trivially_copyable_v<StateHeader> && sizeof(StateHeader) == 48, "the header has no padding");

// One episode tied to five arrays for its whole life, written in place again and again. view_
// points at the object's own bombRows_, so a copied object would write to the first one's count.
class PyRound {
public:
    PyRound(const EnvOptions& options, py::array planes, py::array players, py::array bombs, py::array rewards,
            py::array terminated)
        : episode_(options),
          planes_(planes),
          players_(players),
          bombs_(bombs),
          rewards_(rewards),
          terminated_(terminated) {
        view_.planes = Buffer<int16_t>(planes_, kPlanes * kPlaneCells, "the map planes");
        view_.players = Buffer<int16_t>(players_, 4 * kPlayerFields, "the players' fields");
        view_.bombs = Buffer<int16_t>(bombs_, kObsBombs * kBombFields, "the bomb table");
        view_.bombRows = &bombRows_;
        reward_ = Buffer<float>(rewards_, 4, "the rewards");
        term_ = Buffer<uint8_t>(terminated_, 4, "the terminations");
    }

    // The states given out belong to the old episode and are forgotten, and foreign_ is cleared,
    // so Demo works again from here. The reward and termination arrays keep their old values until
    // the next Step.
    void Reset(uint32_t seed, const std::vector<uint32_t>& reseeds) {
        episode_.Reset(seed, reseeds);
        handedOut_.clear();
        foreign_ = false;
        episode_.Observe(view_);
    }

    // The keys of the four seats as key bits; the result: bit 0 truncated,
    // bit 1 the round is over, bits 2-4 the winner, bits 8 on the frames run.
    int Step(uint8_t k1, uint8_t k2, uint8_t k3, uint8_t k4, bool observe) {
        const Episode::Step st = episode_.Advance({k1, k2, k3, k4});
        for (int p = 0; p < 4; ++p) {
            reward_[p] = st.reward[p];
            term_[p] = st.terminated[p] ? 1 : 0;
        }
        if (observe) episode_.Observe(view_);
        // Example: the round ends after 4 frames with winner 3, which gives 2 + (3 << 2) + (4 <<
        // 8) = 2 + 12 + 1024 = 1038. The winner has to stay below 8 to fit its three bits.
        return (st.truncated ? 1 : 0) | (st.over ? 2 : 0) | (st.winner << 2) | (st.frames << 8);
    }

    void Observe() { episode_.Observe(view_); }

    // The recorded keys are not part of the state. They stay in this object alone, which is why
    // SetState has to judge whether the recording still fits the state it is given.
    py::bytes GetState() const {
        const RoundState& s = episode_.State();
        const std::vector<uint32_t>& given = episode_.GivenReseeds();
        StateHeader h{};
        std::memcpy(h.magic, kStateMagic, sizeof h.magic);
        h.roundSize = sizeof(RoundState);
        h.seed = episode_.Seed();
        h.frame = episode_.Frame();
        h.checksum = RoundChecksum(s);
        h.given = static_cast<uint32_t>(given.size());
        for (int p = 0; p < 4; ++p) h.comHeld[p] = episode_.ComHeld()[p];
        h.done = episode_.Done() ? 1 : 0;
        // Noted by frame so that SetState can recognise its own states; the map is mutable because
        // this method is const. A second state of the same frame replaces the first.
        handedOut_[h.frame] = h.checksum;
        std::string bytes(sizeof h + sizeof s + given.size() * 4, '\0');
        std::memcpy(bytes.data(), &h, sizeof h);
        std::memcpy(bytes.data() + sizeof h, &s, sizeof s);
        if (!given.empty()) std::memcpy(bytes.data() + sizeof h + sizeof s, given.data(), given.size() * 4);
        return py::bytes(bytes);
    }

    // Everything is checked before anything is put back: a state refused
    // leaves the episode as it was.
    void SetState(const py::bytes& data) {
        const std::string bytes = data;
        StateHeader h;
        if (bytes.size() < sizeof h) throw py::value_error("not a round's state: too short");
        std::memcpy(&h, bytes.data(), sizeof h);
        if (std::memcmp(h.magic, kStateMagic, sizeof h.magic) != 0)
            throw py::value_error("not a round's state: it does not start as get_state() writes one");
        if (h.roundSize != sizeof(RoundState))
            throw py::value_error("the state is of another build of the round (record size " +
                                  std::to_string(h.roundSize) + ", this one " + std::to_string(sizeof(RoundState)) +
                                  ")");
        // The count is widened before it is multiplied: 0x40000000 values times 4 would wrap to 0
        // in 32 bits. An exact length also bounds the vector made from h.given further down.
        if (bytes.size() != sizeof h + sizeof(RoundState) + static_cast<size_t>(h.given) * 4)
            throw py::value_error("the state's length does not match its header");
        if (h.frame < 0) throw py::value_error("the state's frame count is negative");
        auto s = std::make_unique<RoundState>();
        std::memcpy(static_cast<void*>(s.get()), bytes.data() + sizeof h, sizeof(RoundState));
        // This finds changed bytes. Whether the rules can work with the record, its indexes and
        // its words, is a separate question that PlausibleRound answers next.
        if (RoundChecksum(*s) != h.checksum)
            throw py::value_error("the state's checksum does not match its round: it was changed or cut");
        std::string why;
        if (!PlausibleRound(*s, why)) throw py::value_error("the state's round cannot be played: " + why);
        std::vector<uint32_t> given(h.given);
        if (h.given != 0) std::memcpy(given.data(), bytes.data() + sizeof h + sizeof(RoundState), given.size() * 4);
        // The recording goes on from a state only if this episode gave it
        // out on its way there (what came after it is then undone).
        const auto mine = handedOut_.find(h.frame);
        // Example: states were taken at frames 100 and 200, and the one of 100 is put back. It is
        // found here, the entry of 200 is dropped below, and the recording goes on from 100. Once
        // set, foreign_ stays until the next Reset, even if one of the episode's own states
        // follows.
        if (mine == handedOut_.end() || mine->second != h.checksum) foreign_ = true;
        handedOut_.erase(handedOut_.upper_bound(h.frame), handedOut_.end());
        // With the record goes what else the next frame depends on: the keys the computer players
        // still hold, the done flag, and the seed with its given values, so that later re-seeds
        // come out the same.
        episode_.SetState(*s, h.frame, {h.comHeld[0], h.comHeld[1], h.comHeld[2], h.comHeld[3]}, h.done != 0, h.seed,
                          given);
        episode_.Observe(view_);
    }

    uint64_t Checksum() const { return episode_.Checksum(); }
    int64_t Frame() const { return episode_.Frame(); }
    bool Done() const { return episode_.Done(); }
    uint32_t Seed() const { return episode_.Seed(); }
    // The recorded keys must lead from the set-up to the present frame without a gap, which a
    // foreign state breaks. With recording off the text is empty.
    std::string Demo() const {
        if (foreign_)
            throw std::runtime_error(
                "no demo of this episode: it was set to a state it did not give out itself, so its keys are not all "
                "its own");
        return episode_.DemoText();
    }
    // One entry for each recorded frame, not for each Step: with frame_skip 4 a Step adds up to
    // four. A computer player's seat shows the keys it chose, not those passed in.
    std::vector<std::array<uint8_t, 4>> RecordedKeys() const { return episode_.RecordedKeys(); }
    py::bytes RoundBytes() const {
        const RoundState& s = episode_.State();
        return py::bytes(reinterpret_cast<const char*>(&s), sizeof s);
    }

private:
    Episode episode_;
    py::array planes_, players_, bombs_, rewards_, terminated_;
    ObsView view_;
    // Rows of the bomb table filled by the last Observe. It starts at the full table, so the first
    // Observe clears whatever the array held before.
    int bombRows_ = kObsBombs;
    mutable std::map<int64_t, uint64_t> handedOut_;  // frame -> checksum of each state given out
    bool foreign_ = false;
    float* reward_ = nullptr;
    uint8_t* term_ = nullptr;
};

// Ties a RoundVector to arrays that are passed anew with each call. The rounds lie one after
// another in them: round i begins at i times the size of one round's block.
class PyVector {
public:
    PyVector(int rounds, const EnvOptions& options, uint32_t seed, int threads)
        : vector_(rounds, options, seed, threads) {}

    int Size() const { return vector_.Size(); }
    int Threads() const { return vector_.Threads(); }
    // The rounds move on to their next seeds, so a second Reset gives new rounds and not the first
    // ones again. None for an array leaves that part of the observation out.
    void Reset(py::object planes, py::object players, py::object bombs) {
        vector_.Reset();
        ObsView v = View(planes, players, bombs);
        if (v.planes != nullptr || v.players != nullptr || v.bombs != nullptr)
            for (int i = 0; i < vector_.Size(); ++i) {
                ObsView one;
                if (v.planes) one.planes = v.planes + static_cast<size_t>(i) * kPlanes * kPlaneCells;
                if (v.players) one.players = v.players + static_cast<size_t>(i) * 4 * kPlayerFields;
                if (v.bombs) {
                    one.bombs = v.bombs + static_cast<size_t>(i) * kObsBombs * kBombFields;
                    one.bombRows = v.bombRows + i;
                }
                vector_.At(i).Observe(one);
            }
    }

    void Step(py::array keys, py::array rewards, py::array terminated, py::array truncated, py::array ended,
              py::array winners, py::object planes, py::object players, py::object bombs) {
        const py::ssize_t n = vector_.Size();
        const uint8_t* k = Buffer<uint8_t>(keys, n * 4, "the keys");
        float* r = Buffer<float>(rewards, n * 4, "the rewards");
        uint8_t* t = Buffer<uint8_t>(terminated, n * 4, "the terminations");
        uint8_t* tr = Buffer<uint8_t>(truncated, n, "the truncations");
        uint8_t* e = Buffer<uint8_t>(ended, n, "the ends");
        int8_t* w = Buffer<int8_t>(winners, n, "the winners");
        const ObsView v = View(planes, players, bombs);
        const bool observe = v.planes != nullptr || v.players != nullptr || v.bombs != nullptr;
        // No Python object may be touched from here on, so the arrays were checked above. The GIL
        // is released before the lock is taken, and on the way out the lock is freed before the
        // GIL is taken back. In the other order one thread could hold the GIL and wait for the
        // lock while another holds the lock and waits for the GIL.
        const py::gil_scoped_release release;
        // Two Python threads stepping one vector take turns.
        const std::lock_guard<std::mutex> lock(call_);
        vector_.Step(k, r, t, tr, e, w, observe ? &v : nullptr);
    }

    // The cast reaches At from a const method and is used for reading alone. Index turns a bad
    // number into Python's IndexError; -1 does not mean the last round.
    uint64_t Checksum(int i) const { return const_cast<RoundVector&>(vector_).At(Index(i)).Checksum(); }
    int64_t Frame(int i) const { return const_cast<RoundVector&>(vector_).At(Index(i)).Frame(); }

private:
    int Index(int i) const {
        if (i < 0 || i >= vector_.Size()) throw py::index_error("no such round");
        return i;
    }
    ObsView View(py::object planes, py::object players, py::object bombs) {
        const py::ssize_t n = vector_.Size();
        ObsView v;
        if (!planes.is_none()) {
            planes_ = planes.cast<py::array>();
            v.planes = Buffer<int16_t>(planes_, n * kPlanes * kPlaneCells, "the map planes");
        }
        if (!players.is_none()) {
            players_ = players.cast<py::array>();
            v.players = Buffer<int16_t>(players_, n * 4 * kPlayerFields, "the players' fields");
        }
        if (!bombs.is_none()) {
            py::array given = bombs.cast<py::array>();
            v.bombs = Buffer<int16_t>(given, n * kObsBombs * kBombFields, "the bomb table");
            // Another array than the last: every row of it is written.
            if (!bombs_ || given.ptr() != bombs_.ptr()) bombRows_.assign(n, kObsBombs);
            // Holding the array keeps its address from passing to a new one, so the identity test
            // above cannot mix the two up. For the same array Observe clears just the rows it
            // filled last time, so the caller must leave the table as written.
            bombs_ = given;
            v.bombRows = bombRows_.data();
        }
        return v;
    }

    RoundVector vector_;
    std::mutex call_;
    py::array planes_, players_, bombs_;
    std::vector<int> bombRows_;
};

}  // namespace

PYBIND11_MODULE(_pyrokit, m) {
    m.doc() = "The round of PYROKIT stepped from Python: one round, or a vector of rounds";

    // pybind11/stl.h hands com over as a copy: changing one element of options.com in Python does
    // nothing here, and the whole list has to be assigned.
    py::class_<EnvOptions>(m, "Options")
        .def(py::init<>())
        .def_readwrite("game_speed", &EnvOptions::gameSpeed)
        .def_readwrite("wall_rate", &EnvOptions::wallRate)
        .def_readwrite("item_rate", &EnvOptions::itemRate)
        .def_readwrite("start_strength", &EnvOptions::startStrength)
        .def_readwrite("hard_wall_pattern", &EnvOptions::hardWallPattern)
        .def_readwrite("kick_mode", &EnvOptions::kickMode)
        .def_readwrite("sound_on", &EnvOptions::soundOn)
        .def_readwrite("com", &EnvOptions::com)
        .def_readwrite("frame_skip", &EnvOptions::frameSkip)
        .def_readwrite("time_limit", &EnvOptions::timeLimit)
        .def_readwrite("record", &EnvOptions::record);

    m.attr("PLANES") = kPlanes;
    m.attr("HEIGHT") = kMapHeight;
    m.attr("WIDTH") = kMapWidth;
    m.attr("PLAYER_FIELDS") = kPlayerFields;
    m.attr("OBS_BOMBS") = kObsBombs;
    m.attr("BOMB_FIELDS") = kBombFields;
    m.attr("DISCRETE_ACTIONS") = kDiscreteActions;
    m.attr("ROUND_BYTES") = sizeof(RoundState);
    m.def("mode_words", &ModeWords, "The mode words in the order of the observation's mode numbers");
    m.def("keys_of_action", &KeysOfAction, "The key bits of a discrete action (0-17)");
    m.def("action_of_keys", &ActionOfKeys, "The discrete action of key bits");
    // The record is read and not stepped, so its length is checked but not whether it could be
    // played.
    m.def(
        "round_checksum",
        [](const py::bytes& data) {
            const std::string bytes = data;
            if (bytes.size() != sizeof(RoundState)) throw py::value_error("not a round record's bytes");
            auto s = std::make_unique<RoundState>();
            std::memcpy(static_cast<void*>(s.get()), bytes.data(), sizeof(RoundState));
            return RoundChecksum(*s);
        },
        "The checksum of a round record's bytes (Round.round_bytes())");
    m.def(
        "cpp_loop_seconds",
        [](py::array keys, bool observe, const EnvOptions& options) {
            // The C++ loop the figures compare with: one round stepped with
            // the given keys (steps x 4), set up anew from the next seed at
            // its end, no Python between the steps.
            if (keys.ndim() != 2 || keys.shape(1) != 4) throw py::value_error("the keys are steps x 4");
            const uint8_t* k = Buffer<uint8_t>(keys, keys.size(), "the keys");
            const py::ssize_t steps = keys.shape(0);
            const py::gil_scoped_release release;
            Episode e(options);
            e.Reset(1);
            std::vector<int16_t> planes(kPlanes * kPlaneCells), players(4 * kPlayerFields),
                bombs(kObsBombs * kBombFields);
            int rows = kObsBombs;
            const ObsView v{planes.data(), players.data(), bombs.data(), &rows};
            uint32_t seed = 1;
            // The buffers and the first set-up are outside the measured time; the set-ups between
            // rounds are inside it, as they are in a vector's step.
            const auto start = std::chrono::steady_clock::now();
            for (py::ssize_t i = 0; i < steps; ++i) {
                e.Advance({k[4 * i], k[4 * i + 1], k[4 * i + 2], k[4 * i + 3]});
                if (observe) e.Observe(v);
                if (e.Done()) e.Reset(++seed);
            }
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        },
        py::arg("keys"), py::arg("observe"), py::arg("options"));
    m.def("checksum_text", &ChecksumText, "A checksum as the demos and the state dump write it");

    py::class_<PyRound>(m, "Round")
        .def(py::init<const EnvOptions&, py::array, py::array, py::array, py::array, py::array>())
        .def("reset", &PyRound::Reset, py::arg("seed"), py::arg("reseeds") = std::vector<uint32_t>{})
        .def("step", &PyRound::Step, py::arg("k1"), py::arg("k2"), py::arg("k3"), py::arg("k4"),
             py::arg("observe") = true)
        .def("observe", &PyRound::Observe)
        .def("get_state", &PyRound::GetState)
        .def("set_state", &PyRound::SetState)
        .def("checksum", &PyRound::Checksum)
        .def("round_bytes", &PyRound::RoundBytes)
        .def_property_readonly("frame", &PyRound::Frame)
        .def_property_readonly("done", &PyRound::Done)
        .def_property_readonly("seed", &PyRound::Seed)
        .def("demo_text", &PyRound::Demo)
        .def("recorded_keys", &PyRound::RecordedKeys);

    // step returns nothing: rewards, flags and winners go into the arrays passed in.
    py::class_<PyVector>(m, "Vector")
        .def(py::init<int, const EnvOptions&, uint32_t, int>())
        .def_property_readonly("size", &PyVector::Size)
        .def_property_readonly("threads", &PyVector::Threads)
        .def("reset", &PyVector::Reset)
        .def("step", &PyVector::Step)
        .def("checksum", &PyVector::Checksum)
        .def("frame", &PyVector::Frame);

    // Takes text that has been read already; name labels the errors. Entry 0 of keys and of escape
    // belongs to frame 1.
    m.def(
        "read_demo",
        [](const std::string& text, const std::string& name) {
            DemoEpisode e;
            std::string error;
            if (!ReadDemoEpisode(text, name, e, error)) throw py::value_error(error);
            py::dict d;
            d["options"] = e.options;
            d["reseeds"] = e.reseeds;
            d["keys"] = e.keys;
            d["escape"] = e.escape;
            d["sums"] = e.sums;
            d["last"] = e.last;
            return d;
        },
        py::arg("text"), py::arg("name"));
}
