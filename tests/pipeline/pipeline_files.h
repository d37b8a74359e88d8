// The pipeline tests' own readers of the files that pass between the
// programs. They decode the bytes and columns as the file layouts lay them
// out, without the package's readers, so that a writer and a reader that
// agree on a wrong layout still differ from these. Every reader throws
// std::runtime_error naming the file and the place when the file does not
// follow its layout.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/text_inputs.h"

namespace pipeline {

using testsupport::read_file;
// The lines of a text file without their line ends (LF or CR LF).
std::vector<std::string> text_lines(const std::filesystem::path& p);

// Columns from..to (from 1) of a line, blank-padded when the line is shorter.
std::string cols(const std::string& line, int from, int to);
// A number of a formatted field: blanks around it ignored; an exponent
// without its letter (1.234-100) is accepted. Throws when it is no number.
double number(const std::string& field);

// ---------------------------------------------------------------------------
// taskname.XSL: direct access, LRECL = max(4 (NG + 1), 54), little-endian.

struct XslBlock {
  int rec = 0;  // header record
  std::string name;
  std::array<float, 2> detsiz{};
  std::string covnam;
  std::array<float, 2> covthc{};
  float anisot = 0.0f;
  std::int32_t mat = 0, mt = 0, ithr = 0, icov = 0;
  // Kinds 0 and 1: XS(1..NG), 0.0 below ITHR.
  std::vector<float> xs;
  // Kind 2: the referred reaction.
  std::string ref_name;
  std::array<float, 2> ref_detsiz{};
  std::string ref_covnam;
  std::array<float, 2> ref_covthc{};
  std::int32_t ref_mat = 0, ref_mt = 0;
  float covflag = 0.0f;
  // Kinds 1 and 2: rows I = ITHR .. NG, each RELCOV(I, ITHR .. NG).
  std::vector<std::vector<float>> rows;
  // RELCOV(i, j) for groups i, j from 1; 0.0 outside ITHR .. NG.
  float relcov(int i, int j) const;
};

struct Xsl {
  int ng = 0;
  int lrecl = 0;
  std::string ngtext;       // min(LRECL, 80) bytes of record 1
  std::string description;  // min(LRECL, 80) bytes of record 2
  std::vector<float> elib;  // NG + 1
  std::int32_t nblk = 0, nxtrec = 0;
  std::vector<XslBlock> blocks;
  std::uintmax_t bytes = 0;  // file size
  // The first block in file order with this key, the adjustment program's
  // lookup rule; nullptr when none.
  const XslBlock* find(const std::string& name, float thickness, const std::string& covnam,
                       float cover_thickness) const;
};

Xsl read_xsl(const std::filesystem::path& p);

// ---------------------------------------------------------------------------
// taskname.OUT: the version record, three detector blocks, three spectrum
// blocks.

struct OutDetectors {
  std::string title;  // columns 1-72 of the header
  int n = 0;
  std::vector<double> act;             // MEAS-D ACT, NORM-D and OUTPUT values
  std::vector<double> std_percent;     // MEAS-D STD, OUTPUT UCALC
  std::vector<std::vector<long>> kor;  // MEAS-D only
  std::vector<std::string> ids;        // 60-character identifications
};

struct OutSpectrum {
  std::string title;
  int n = 0;
  std::vector<double> phi, std_percent, energies;
  std::vector<std::vector<long>> kor;  // row i holds i elements
};

struct OutFile {
  std::string version;
  OutDetectors measd, normd_det, output_det;
  OutSpectrum input, normd, output;
};

OutFile read_out(const std::filesystem::path& p);

// ---------------------------------------------------------------------------
// Sequential record files (the scratch files): 4Bh, blocks of length byte,
// data and length byte (81h: a full block of 128 bytes, more follows), 82h.

std::vector<std::vector<std::uint8_t>> read_seq(const std::filesystem::path& p);

std::int32_t le_int(const std::vector<std::uint8_t>& b, std::size_t off);
float le_float(const std::vector<std::uint8_t>& b, std::size_t off);
std::string text_at(const std::vector<std::uint8_t>& b, std::size_t off, std::size_t n);

// ---------------------------------------------------------------------------
// The input deck, as far as the checks need it.

struct DeckDetector {
  std::string name;  // 8 characters, upper case
  double activity = 0.0;
  float thickness = 0.0f;  // the "=" value, 0 when none
  std::string covnam = "  ";
  float cover = 0.0f;  // the number after the cover symbol
};

struct Deck {
  std::string title;  // record 1 as it stands
  int nd = 0, ng = 0;
  std::vector<DeckDetector> detectors;
  std::vector<float> enlim;  // NG + 1 boundaries, MeV, as 32-bit reals
  std::string flux_keyword;  // DFIDE, DFIDU or FIGRP
  std::vector<double> flux;  // NG values as given
  std::vector<double> wsp;   // 640 values of the WSP section, empty when none
  // The group fluxes the flux block stands for.
  std::vector<double> group_flux() const;
};

Deck read_deck(const std::filesystem::path& p);

}  // namespace pipeline
