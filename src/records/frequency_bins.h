// The spectrum of a record: a real FFT (KissFFT) of the windowed samples, one-sided, as RMS
// volts per bin from 0 Hz up to half the sample rate, and in dBV (0 dBV = 1 V RMS). Each
// window's coherent gain is taken out, so a sine that falls on a bin reads its own RMS level;
// the flat-top window reads it within a few hundredths of a dB wherever it falls.
//
// As on an instrument's FFT, the record's DC goes through the window too: a window of cosine
// terms spreads it over the first bins above 0 Hz (its DC lobe: none for the rectangular
// window, 1 bin for Hann, 4 for the flat top), where it reads as a sine's level would. The
// 0 Hz bin gives the record's mean itself (its magnitude), and the peak is searched above
// the lobe, so an offset never passes for the signal.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace records {

enum class SpectrumWindow { Rectangular, Hann, FlatTop };
constexpr int kSpectrumWindows = 3;

// "rectangular", "Hann", "flat-top".
const char* window_name(SpectrumWindow w);

struct Spectrum {
  double bin_hz = 0;          // 1 / (n x sample interval)
  std::vector<double> vrms;   // n / 2 + 1 bins: 0 Hz to half the sample rate
  SpectrumWindow window = SpectrumWindow::Rectangular;
  size_t dc_lobe = 0;         // the bins above 0 Hz that the DC leaks into through the window
  double rounding_vrms = 0;   // bins at or below this hold only the transform's rounding

  size_t bins() const { return vrms.size(); }
  double frequency(size_t bin) const { return double(bin) * bin_hz; }
  double max_frequency() const { return bins() ? frequency(bins() - 1) : 0.0; }
};

// 20 log10 of RMS volts; a level of zero gives -inf's stand-in kMinDbv.
constexpr double kMinDbv = -200.0;
double dbv(double vrms);

struct SpectrumPeak {
  size_t bin = 0;
  double frequency_hz = 0;
  double vrms = 0;
  double dbv = 0;
};

// The bins above 0 Hz that a window's DC lobe covers.
size_t dc_lobe_bins(SpectrumWindow w);

// The strongest bin of the signal from `first` to `last` (both included, cut to the spectrum
// and to the bins above the DC lobe); nothing for an empty range or where no bin stands
// above the transform's rounding (a record of DC alone).
std::optional<SpectrumPeak> find_peak(const Spectrum& s, size_t first, size_t last);

// Makes spectra of records of one length; the FFT plan and the window tables are made once.
class SpectrumMaker {
 public:
  // n even and at least 4.
  explicit SpectrumMaker(size_t n);
  ~SpectrumMaker();
  SpectrumMaker(const SpectrumMaker&) = delete;
  SpectrumMaker& operator=(const SpectrumMaker&) = delete;

  size_t length() const { return n_; }
  // The spectrum of n samples in volts taken `sample_interval_s` apart (> 0), into `out`
  // (its storage is kept from call to call).
  void make(const double* volts, double sample_interval_s, SpectrumWindow w, Spectrum& out);

 private:
  struct Plan;
  size_t n_;
  std::unique_ptr<Plan> plan_;
};

}  // namespace records
