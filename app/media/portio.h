// The port writes of the speaker sound, and where they go: to portgate,
// the port I/O library beside the program, when the system granted port
// access and the run wants the real speaker; otherwise to the emulated
// timer chip and speaker of platform/, played on the sound card.
// portgate is loaded at the first call of one of its exports, from the
// program's own folder, and each export is looked up by name. A missing
// or broken library means no port access, never a failure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// portgate's exports as the game calls them.
uint8_t StartIO(const std::string& driverPath, int32_t platformId);
void SetIO_Integer(uint16_t port, uint16_t value);
int32_t StopIO();

// StartIO's answer when the library cannot be used at all: the status of
// "nothing to ask for access".
constexpr uint8_t kNoPortLibrary = 21;

enum class SpeakerSink { Auto, Emulated, Ports };

// Start-up's choice, once StartIO has answered: the real ports only when
// `granted` and the sink is Ports, or Auto with a window (headless runs
// keep to the emulation unless Ports is asked for). Starts the emulated
// speaker (and its sound card unless headless). Returns what a player
// should be told, or an empty text.
std::string ChooseSpeakerSink(SpeakerSink wanted, bool granted, bool headless);
// True while the writes go to the real ports.
bool WritingRealPorts();

// Sees every port write (for tests); null to stop.
void SetPortWriteObserver(std::function<void(uint16_t port, uint16_t value)> observer);

// Back to a fresh run: the emulation's sink, no library loaded (for tests).
void ResetPortIO();

// The path portgate is loaded from.
std::string PortgatePath();
