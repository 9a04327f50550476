#ifndef Ox_TOxAdcCounter_h
#define Ox_TOxAdcCounter_h

/// Stand-in base of the ZPN arms' particle-identification counters (gas
/// Cherenkov, preshower and shower): a row of ADC channels, each read as
/// one element, with their gain-weighted sum.  The apparatus it is added
/// to owns it.

#include "TOxPidDetector.h"

class TOxAdcCounter : public TOxPidDetector {
public:
  TOxAdcCounter(const char* name, const char* description, TOxApparatus* apparatus = nullptr);
  TOxAdcCounter();
  virtual ~TOxAdcCounter();

  void Clear(Option_t* opt = "") override;
  /// The ADC value of every element with a hit, and the sum.
  Int_t Decode(const TOxEvData& evdata) override;
  /// Reads "<prefix>detmap" (rows "crate slot lo hi", elements numbered
  /// through the rows) and "<prefix>gain" (sum units per ADC count).
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;

  Int_t GetNhits() const { return fNhits; }
  Double_t GetSum() const { return fSum; }

protected:
  /// Name and description of the sum variable.
  virtual const char* SumName() const { return "asum"; }
  virtual const char* SumDescription() const { return "Sum of gain-weighted ADC values"; }

  Int_t fNhits = 0;         // elements with an ADC hit
  Double_t* fAdc = nullptr; //[fNelem] ADC value per element (0 without hit), owned
  Double_t fSum = 0;        // gain-weighted sum
  Double_t fGain = 1;       // sum units per ADC count

private:
  TOxAdcCounter(const TOxAdcCounter&) = delete;
  TOxAdcCounter& operator=(const TOxAdcCounter&) = delete;

  ClassDefOverride(TOxAdcCounter, 1)
};

#endif
