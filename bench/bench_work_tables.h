/*
 * Derives every field of a record from its number alone: mix scrambles the number, and the date,
 * time and number helpers turn it into the texts and dates the records carry. Each record function
 * fills a value list in the table's field order, and writeTable lays out the fields, encodes each
 * record into one fixed-length buffer, collects the records in memory and writes them in 8 MiB
 * chunks. The file ends with a 0x1A byte after the last record.
 */
#pragma once
// The station's work tables filled for the benchmarks: WDATA documents and BATCHING batches,
// each record a function of its number (so that any record's key can be told without reading
// it), written straight to disk in the station's own layouts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/table/dbf_field.h"
#include "data/table/dbf_header.h"
#include "data/table/os_file.h"
#include "data/value.h"
#include "data/value_helpers.h"

namespace blend::bench {

inline const Date kFirstDay = Date::fromYmd(2015, 1, 1);

// Shifts and multiplies x so that neighbouring record numbers give unrelated bits.
inline std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

inline std::string timeOf(std::uint32_t r) {
  // r % 200 gives 0..199 steps of five minutes, so r = 13 gives 3900 seconds, "01:05:00", and the
  // latest time is "16:35:00".
  const int seconds = static_cast<int>(r % 200) * 300;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}
inline std::string numberOf(std::uint32_t r) {
  char text[16];
  // Ten zero-padded digits hold any 32-bit number, so 42 gives "0000000042".
  std::snprintf(text, sizeof text, "%010u", r);
  return text;
}
// Two hundred records a day: r = 199 falls on kFirstDay and r = 200 on the next day.
inline Date dateOf(std::uint32_t r) { return kFirstDay.plusDays(static_cast<int>(r / 200)); }
inline std::string keyOf(std::uint32_t r) { return DTOS(dateOf(r)) + timeOf(r) + numberOf(r); }

// Documents numbered in order, 200 a day, for 400 companies.
inline void wdataRecord(std::uint32_t r, std::vector<Value>& v) {
  const std::uint64_t h = mix(r);
  char company[16];
  std::snprintf(company, sizeof company, "C%05u", static_cast<unsigned>(h % 400));
  // writeTable encodes values by position, so this order must match the table's field definitions;
  // when h % 3 is zero the truck is left empty.
  v = {Value(numberOf(r)),
       Value(dateOf(r)),
       Value(timeOf(r)),
       Value(std::string(company)),
       Value("Delivery to site " + std::to_string(h % 997) + ", bags of 50 kg"),
       Value(h % 3 ? std::string("Truck ") + std::to_string(h % 89) : std::string()),
       Value(std::string()),
       Value("WD" + numberOf(r) + "-" + timeOf(r)),
       Value(std::string("OP") + std::to_string(h % 9)),
       Value(static_cast<int>(h % 3)),
       Value("X")};
}

// Eight materials' targets and actuals of a batch.
inline void batchingRecord(std::uint32_t r, std::vector<Value>& v) {
  // The offset keeps a batch's values apart from those of the document with the same number.
  const std::uint64_t h = mix(r + 0x9e3779b9u);
  char item[8];
  std::snprintf(item, sizeof item, "%04u", r % 40 + 1);
  // Forty batches share a document, r / 40, with items numbered 1 to 40, so r = 85 gives document
  // 2, item "0006".
  v = {Value("WD" + numberOf(r / 40) + "-" + timeOf(r / 40)),
       Value("L" + std::to_string(r / 40 % 7)),
       Value(std::string(item)),
       Value(dateOf(r / 40)),
       Value(timeOf(r)),
       Value(dateOf(r / 40)),
       Value(std::string("OP") + std::to_string(h % 9)),
       Value("2")};
  // Targets run from 0.00 to 499.99, with two decimals.
  for (int n = 0; n < 8; ++n) v.push_back(Value(static_cast<double>((h >> n) % 50000) / 100, 2));
  // Each actual is its target plus up to 1.99.
  for (int n = 0; n < 8; ++n)
    v.push_back(Value(static_cast<double>(((h >> n) % 50000) + (h >> (n + 8)) % 200) / 100, 2));
  v.push_back(Value("X"));
}

// A table of `count` records written straight to disk, record after record.
inline void writeTable(const std::filesystem::path& path, const std::vector<FieldDef>& defs,
                       std::uint32_t count, void (*record)(std::uint32_t, std::vector<Value>&)) {
  DbfHeader header;
  std::string why;
  // A benchmark cannot go on without its table, so any failure ends the process.
  if (!layoutFields(defs, header, why)) std::abort();
  header.count = count;
  header.lastUpdate = Date::fromYmd(2024, 1, 15);
  OsFile file;
  if (!file.create(path)) std::abort();
  std::string out = serializeDbfHeader(header);
  std::uint64_t at = 0;
  // One buffer of a record's length is reused for every record.
  std::string bytes(header.recordLength, ' ');
  std::vector<Value> values;
  for (std::uint32_t r = 1; r <= count; ++r) {
    record(r, values);
    // Reset to spaces so that nothing from the previous record remains between the fields.
    std::fill(bytes.begin(), bytes.end(), ' ');
    // The record function must supply a value for every field.
    for (std::size_t f = 0; f < header.fields.size(); ++f)
      if (encodeField(header.fields[f], values[f], bytes.data() + header.fields[f].offset) !=
          Encoded::Ok)
        std::abort();
    out += bytes;
    // The records are written in 8 MiB chunks, so memory stays bounded, and `at` tracks where the
    // next chunk goes.
    if (out.size() >= (8u << 20)) {
      if (!file.writeAt(at, out.data(), out.size())) std::abort();
      at += out.size();
      out.clear();
    }
  }
  // The closing byte goes out together with any records still held in memory.
  out += '\x1A';
  if (!file.writeAt(at, out.data(), out.size())) std::abort();
}

}  // namespace blend::bench
