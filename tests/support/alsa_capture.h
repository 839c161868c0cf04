// A sound card for tests on a machine with none: an ALSA configuration, chosen through
// ALSA_CONFIG_PATH, whose "default" device writes every sample played to a file (the `file`
// plugin over the `null` device, which plays in real time to nowhere). While an AlsaCapture
// lives, anything in the process that opens "default" is captured; CapturedSamples() reads
// back what reached the device, as the 16-bit samples given. Other configurations (a device
// that cannot open) go through the same switch with AlsaConfigFile.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

// Makes `config` (alsa-lib's configuration text) the whole of ALSA's configuration for this
// process until destroyed, then puts back what was there. alsa-lib reads it again at the next
// open because the file is a new one.
class AlsaConfigFile {
  public:
    AlsaConfigFile(const std::filesystem::path& file, const std::string& config) : file_(file) {
        std::ofstream(file, std::ios::binary) << config;
        if (const char* previous = std::getenv(kVariable))
            previous_ = previous;
        setenv(kVariable, file.c_str(), 1);
    }
    ~AlsaConfigFile() {
        if (previous_)
            setenv(kVariable, previous_->c_str(), 1);
        else
            unsetenv(kVariable);
    }
    AlsaConfigFile(const AlsaConfigFile&) = delete;
    AlsaConfigFile& operator=(const AlsaConfigFile&) = delete;

    const std::filesystem::path& file() const { return file_; }

  private:
    static constexpr const char* kVariable = "ALSA_CONFIG_PATH";
    std::filesystem::path file_;
    std::optional<std::string> previous_;
};

// The configuration text that captures "default" into `captured`, raw 16-bit samples as
// played (little-endian on this machine).
inline std::string AlsaCaptureConfig(const std::filesystem::path& captured) {
    return "pcm.!default {\n"
           "    type file\n"
           "    slave.pcm { type null }\n"
           "    file \"" +
           captured.string() +
           "\"\n"
           "    format \"raw\"\n"
           "}\n";
}

class AlsaCapture {
  public:
    // Its files go in `folder`, which must exist and outlive the capture.
    explicit AlsaCapture(const std::filesystem::path& folder)
        : captured_(folder / "captured.raw"),
          config_(folder / "capture.asoundrc", AlsaCaptureConfig(captured_)) {}

    const std::filesystem::path& CapturedFile() const { return captured_; }

    std::vector<std::int16_t> CapturedSamples() const {
        std::ifstream in(captured_, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::vector<std::int16_t> samples(bytes.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] =
                static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                          (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
        }
        return samples;
    }

  private:
    std::filesystem::path captured_;
    AlsaConfigFile config_;
};

}  // namespace korvane::testing
