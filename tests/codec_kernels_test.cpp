// textcodec's kernels of every level the machine runs against the plain
// references of the support library: Base64 both ways and CR-LF removal, each
// kernel called directly and selected as the one the core uses, on the fuzz
// corpora, on random inputs, and on inputs built to cross the kernels' block
// boundaries. Inputs and results lie in heap blocks of exactly their size, so
// that the sanitizers see any read or write past them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "simd/cpu.h"
#include "testsupport/bytes.h"
#include "testsupport/codec.h"
#include "testsupport/reference.h"
#include "testsupport/suites.h"
#include "textcodec/codec.h"
#include "textcodec/kernels.h"

namespace {

using support::AllBytes;
using support::Random;

// Once per kernel level: the level's row of the chooser's table, and the
// functions of codec.h with the level selected, against the reference.
class CodecKernels : public support::AtLevel<textcodec::UseLevel> {
 protected:
  const textcodec::Kernels& kernels() const { return textcodec::KernelsOf(GetParam()); }

  void CheckEncode(std::string_view bytes) {
    const std::string expected = reference::Encode(bytes);
    ASSERT_EQ(support::Encoded(bytes, kernels().encode), expected) << support::Show(bytes);
    ASSERT_EQ(support::Encoded(bytes), expected) << support::Show(bytes);
  }

  void CheckDecode(std::string_view text) {
    const std::string expected = reference::Decode(text);
    ASSERT_EQ(support::Decoded(text, kernels().decode), expected) << support::Show(text);
    ASSERT_EQ(support::Decoded(text), expected) << support::Show(text);
  }

  void CheckRemoveCRLF(std::string_view text) {
    const std::string expected = reference::RemoveCRLF(text);
    ASSERT_EQ(support::WithoutCRLF(text, kernels().removeCRLF), expected) << support::Show(text);
    ASSERT_EQ(support::WithoutCRLF(text), expected) << support::Show(text);
  }
};
// Base64 and CR-LF removal, each at the levels whose kernels of it are their own.
class Base64KernelTest : public CodecKernels {};
class RemoveCRLFKernelTest : public CodecKernels {};
INSTANTIATE_TEST_SUITE_P(Base64, Base64KernelTest, support::LevelsOf(support::Base64Kernels()),
                         support::LevelParamName);
INSTANTIATE_TEST_SUITE_P(CRLF, RemoveCRLFKernelTest, support::LevelsOf(support::CRLFKernels()),
                         support::LevelParamName);

const std::string kAlphabet = reference::Alphabet();

TEST_P(Base64KernelTest, EncodeAgrees) {
  Random random;
  for (size_t n = 0; n < 200; ++n) CheckEncode(random.Text(n, AllBytes()));
  for (size_t n : {1000, 4096, 4097, 65536 + 2}) CheckEncode(random.Text(n, AllBytes()));
  for (const std::string& bytes : support::Corpus("base64encode")) CheckEncode(bytes);
}

TEST_P(Base64KernelTest, DecodeAgrees) {
  Random random;
  // Every byte value in every place of a block, lenient mapping included.
  for (int b = 0; b < 256; ++b) CheckDecode(std::string(64, static_cast<char>(b)) + kAlphabet);
  for (size_t n = 0; n < 200; ++n) {
    CheckDecode(random.Text(n, kAlphabet));
    CheckDecode(random.Text(n, AllBytes()));
    CheckDecode(random.Text(n, kAlphabet + "=\r\n-_ \x80\xFF"));
  }
  for (const std::string& text : support::Corpus("base64decode")) CheckDecode(text);
}

TEST_P(Base64KernelTest, DecodeAgreesWithAnEqualsSignAtEveryPlace) {
  Random random;
  const std::string text = random.Text(128, kAlphabet);
  for (size_t p = 0; p < text.size(); ++p) {
    std::string one = text, two = text;
    one[p] = '=';
    two[p] = '=';
    if (p + 1 < two.size()) two[p + 1] = '=';
    CheckDecode(one);
    CheckDecode(two);
    CheckDecode(one.substr(0, p + 1));  // "=" as the last character
  }
}

TEST_P(RemoveCRLFKernelTest, RemoveCRLFAgrees) {
  Random random;
  for (size_t n = 0; n < 200; ++n) {
    CheckRemoveCRLF(random.Text(n, "\r\na"));
    CheckRemoveCRLF(random.Text(n, AllBytes()));
  }
  // A pair, a lone CR and a lone LF at every place of a few blocks, so that
  // each straddles every block boundary.
  for (size_t p = 0; p < 100; ++p) {
    for (const char* piece : {"\r\n", "\r", "\n", "\n\r", "\r\r\n\n"}) {
      std::string text(100, 'a');
      text.insert(p, piece);
      CheckRemoveCRLF(text);
      CheckRemoveCRLF(text.substr(0, p + 1));
    }
  }
  for (const std::string& text : support::Corpus("removecrlf")) CheckRemoveCRLF(text);
}

// Long texts go in blocks at fixed places: two pairs, lone CRs and LFs at
// every pair of places across a few blocks, so that a block holds one, two
// or none of them, and each falls on and across every block boundary; then
// texts dense in pairs, and texts of every length over a few blocks.
TEST_P(RemoveCRLFKernelTest, RemoveCRLFAgreesAcrossBlocks) {
  for (size_t p = 0; p < 100; ++p) {
    for (size_t q = p; q < 100; ++q) {
      for (const char* piece : {"\r\n", "\r", "\n"}) {
        std::string text(300, 'a');
        text.insert(150 + q, "\r\n");
        text.insert(100 + p, piece);
        CheckRemoveCRLF(text);
      }
    }
  }
  Random random;
  for (size_t n = 120; n < 700; ++n) {
    CheckRemoveCRLF(random.Text(n, "\r\n"));
    CheckRemoveCRLF(random.Text(n, "\r\naaaa"));
    CheckRemoveCRLF(random.Text(n, "\r\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
  }
}

}  // namespace
