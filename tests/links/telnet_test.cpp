/*
 * Tests the Telnet client with the com-port option: escaping of 255 bytes, the requests it builds
 * and the option offers it sends first, and how Read sorts what a server sends into data for the
 * caller and replies to send back. Read appends to both outputs and keeps its parse state between
 * calls. For that reason Feed runs each input both whole and one byte at a time, and every command
 * must give the same result either way. The client also keeps each option's state and the server's
 * latest com-port answers, which the tests read back once all the bytes have been fed.
 */
#include "links/telnet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace pv::telnet;
using pv::telnet::Answer;
using pv::telnet::OptionState;

// What one Feed produced: bytes for the caller and bytes to send back to the server.
struct Result {
    Bytes data;
    Bytes reply;
};

// Feeds `input` one byte at a time as well as whole: a command split across reads must read
// as the same command.
Result Feed(ComPortClient& client, const Bytes& input, bool byteByByte) {
    Result r;
    // Byte by byte, each byte is passed as a separate Read of length 1, so every command is split
    // at every possible point.
    if (byteByByte) {
        for (uint8_t b : input) {
            client.Read(&b, 1, r.data, r.reply);
        }
    } else {
        client.Read(input.data(), input.size(), r.data, r.reply);
    }
    return r;
}

// Only 255 is escaped, by doubling it; NUL, CR and LF pass as they are.
TEST(Telnet, EscapeDoublesOnly255) {
    const Bytes data{0, 'A', 255, 13, 10, 255, 255};
    Bytes out;
    Escape(data.data(), data.size(), out);
    // Seven input bytes hold three 255s, so the output has ten bytes.
    EXPECT_EQ(out, (Bytes{0, 'A', 255, 255, 13, 10, 255, 255, 255, 255}));

    // The request is IAC SB COMPORT, the command, the value, then IAC SE. 115200 is 0x0001C200,
    // written here as four bytes, high byte first: 0, 1, 0xC2, 0.
    EXPECT_EQ(ComRequest(kSetBaudRate, RateValue(115200)),
              (Bytes{kIac, kSb, kComPort, 1, 0, 1, 0xC2, 0, kIac, kSe}));
    // A rate with a 255 in it escapes that byte inside the sub-negotiation.
    EXPECT_EQ(ComRequest(kSetBaudRate, RateValue(0x0000FF00)),
              (Bytes{kIac, kSb, kComPort, 1, 0, 0, 255, 255, 0, kIac, kSe}));
}

// Start returns the client's opening offers and marks them as asked.
TEST(Telnet, StartAsksForBinaryBothWaysAndComPort) {
    ComPortClient client;
    // WILL BINARY, DO BINARY and WILL COMPORT, in that order.
    EXPECT_EQ(client.Start(),
              (Bytes{kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kComPort}));
    // After Start the binary option toward the server is Asked until the server answers.
    EXPECT_EQ(client.BinaryToServer(), OptionState::Asked);
}

// What the client hands out as data and answers, for what a server sends; each sequence is
// read whole and byte by byte.
TEST(Telnet, ReadsServerBytes) {
    // Option numbers that the client does not take, so both are refused.
    const uint8_t kEcho = 1;
    const uint8_t kUnknown = 200;
    // Each case gives a server's bytes, the data the client must hand on, and the reply it must
    // send.
    const struct {
        const char* what;
        Bytes input;
        Bytes data;
        Bytes reply;
    } cases[] = {
        {"plain data with CR, LF and NUL", {'a', 13, 10, 0, 13, 0}, {'a', 13, 10, 0, 13, 0}, {}},
        {"escaped 255", {1, kIac, kIac, 2, kIac, kIac, kIac, kIac}, {1, 255, 2, 255, 255}, {}},
        {"confirmations need no reply", {kIac, kDo, kBinary, kIac, kWill, kBinary}, {}, {}},
        {"unknown options are refused",
         {kIac, kDo, kUnknown, kIac, kWill, kEcho},
         {},
         {kIac, kWont, kUnknown, kIac, kDont, kEcho}},
        {"a refusal of an option not on gets no reply", {kIac, kDont, 7, kIac, kWont, 7}, {}, {}},
        {"suppress-go-ahead is taken",
         {kIac, kWill, kSuppressGoAhead, kIac, kDo, kSuppressGoAhead},
         {},
         {kIac, kDo, kSuppressGoAhead, kIac, kWill, kSuppressGoAhead}},
        {"NOP, go-ahead and a stray SE are dropped",
         {'x', kIac, 241, kIac, 249, kIac, kSe, 'y'},
         {'x', 'y'},
         {}},
        {"a sub-negotiation is no data",
         {'a', kIac, kSb, 24, 1, kIac, kIac, 2, kIac, kSe, 'b'},
         {'a', 'b'},
         {}},
        {"a command inside a sub-negotiation ends it",
         {kIac, kSb, kComPort, 107, kIac, kDo, kUnknown, 'z'},
         {'z'},
         {kIac, kWont, kUnknown}},
    };
    // Every case is fed whole and then byte by byte, each time to a new client.
    for (const auto& c : cases) {
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (byteByByte ? ", byte by byte" : ""));
            // A fresh client for each run, so state cannot carry over between cases or between the
            // two ways of feeding.
            ComPortClient client;
            // Start comes first, so replies that match the client's own requests count as
            // confirmations and need no answer.
            client.Start();
            const Result r = Feed(client, c.input, byteByByte);
            EXPECT_EQ(r.data, c.data);
            EXPECT_EQ(r.reply, c.reply);
            // Each case ends on a complete command, so the client must not be left partway through
            // one.
            EXPECT_FALSE(client.MidCommand());
        }
    }
}

// Each option's state follows the server's answers to the offers Start made.
TEST(Telnet, KeepsOptionAnswers) {
    ComPortClient client;
    client.Start();
    // DO BINARY accepts the client's WILL, WONT BINARY refuses its DO, and DONT COMPORT refuses
    // its WILL.
    Feed(client, {kIac, kDo, kBinary, kIac, kWont, kBinary, kIac, kDont, kComPort}, false);
    EXPECT_EQ(client.BinaryToServer(), OptionState::Yes);
    EXPECT_EQ(client.BinaryFromServer(), OptionState::Refused);
    // Refused rather than No, because the client had asked for the option and the server said no.
    EXPECT_EQ(client.ComPortControl(), OptionState::Refused);

    // An option that was on and is turned off is acknowledged once.
    const Result r = Feed(client, {kIac, kDont, kBinary, kIac, kDont, kBinary}, false);
    // The first DONT turns the option off and gets one WONT in reply; the second finds it already
    // off and is not answered.
    EXPECT_EQ(r.reply, (Bytes{kIac, kWont, kBinary}));
    EXPECT_EQ(client.BinaryToServer(), OptionState::No);
}

TEST(Telnet, KeepsServerAnswersAndModemState) {
    ComPortClient client;
    client.Start();
    // Server answers carry the client's command code plus 100; each answer below sets the value
    // read back at the end.
    const Bytes input{
        kIac, kSb,  kComPort, 101,  0,
        1,    0xC2, 0,        kIac, kSe,  // rate 115200
        kIac, kSb,  kComPort, 101,  0,
        0,    kIac, kIac,     0,    kIac,
        kSe,  // rate 0xFF00, escaped
        kIac, kSb,  kComPort, 102,  7,
        kIac, kSe,  // 7 data bits
        kIac, kSb,  kComPort, 103,  parity::kEven,
        kIac, kSe,  //
        kIac, kSb,  kComPort, 104,  kStopOneAndHalf,
        kIac, kSe,  //
        kIac, kSb,  kComPort, 105,  control::kFlowHardware,
        kIac, kSe,  //
        kIac, kSb,  kComPort, 105,  control::kDtrOff,
        kIac, kSe,  //
        kIac, kSb,  kComPort, 105,  control::kRtsOn,
        kIac, kSe,  //
        kIac, kSb,  kComPort, 105,  17,
        kIac, kSe,  // inbound flow: ignored
        kIac, kSb,  kComPort, 107,  0x31,
        kIac, kSe,  // CTS, DSR and a delta
        kIac, kSb,  kComPort, 103,  kIac,
        kSe,  // no value: ignored
        kIac, kSb,  kComPort, 2,    8,
        kIac, kSe,  // a client command
    };
    // Fed byte by byte, so every answer is put together across separate Reads.
    Feed(client, input, true);
    // The second rate answer replaces the first: 0xFF00, whose 255 byte came escaped as IAC IAC.
    EXPECT_EQ(client.Answered(Answer::Rate), 0xFF00u);
    // The command-2 answer with value 8 at the end is a client command, not a server answer, so
    // the data size stays 7.
    EXPECT_EQ(client.Answered(Answer::DataSize), 7u);
    // The 103 with no value byte is ignored, so the earlier kEven remains.
    EXPECT_EQ(client.Answered(Answer::Parity), parity::kEven);
    EXPECT_EQ(client.Answered(Answer::StopSize), kStopOneAndHalf);
    EXPECT_EQ(client.Answered(Answer::Flow), control::kFlowHardware);
    EXPECT_EQ(client.Answered(Answer::Dtr), control::kDtrOff);
    EXPECT_EQ(client.Answered(Answer::Rts), control::kRtsOn);
    // No break answer was sent, so Answered gives an empty result for Break.
    EXPECT_FALSE(client.Answered(Answer::Break));
    // The modem state holds the raw byte from the 107 answer.
    EXPECT_EQ(client.ModemState(), 0x31);
    // Forget clears one answer, so Answered reports it as missing again.
    client.Forget(Answer::Rate);
    EXPECT_FALSE(client.Answered(Answer::Rate));
}

// A sub-negotiation of any length is read to its end and dropped when too long, and a stream
// may stop anywhere inside a command.
TEST(Telnet, LongSubnegotiationsAndCutStreams) {
    // The client drops an over-long sub-negotiation but still reads to its end, and the stream
    // goes on normally after it.
    ComPortClient client;
    client.Start();
    // Starts a modem-state sub-negotiation that will run far beyond any useful length.
    Bytes longSub{kIac, kSb, kComPort, 107};
    // 100000 filler bytes, none with IAC in front of it, so none of them ends the sub-negotiation.
    longSub.insert(longSub.end(), 100000, 0xF0);
    longSub.insert(longSub.end(), {kIac, kSe, 'k'});
    // Only the 'k' after IAC SE comes out as data.
    Result r = Feed(client, longSub, false);
    EXPECT_EQ(r.data, Bytes{'k'});
    // The too-long sub-negotiation was dropped, so the modem state stays -1.
    EXPECT_EQ(client.ModemState(), -1);

    // Each input stops inside a command: after IAC, after IAC DO, after IAC SB, inside a
    // sub-negotiation, and after an IAC inside one.
    for (const Bytes& cut : {Bytes{kIac}, Bytes{kIac, kDo}, Bytes{kIac, kSb},
                             Bytes{kIac, kSb, kComPort, 107}, Bytes{kIac, kSb, kComPort, kIac}}) {
        // A client without Start, which is enough for these inputs.
        ComPortClient c;
        r = Feed(c, cut, false);
        EXPECT_TRUE(r.data.empty());
        // The client keeps its place inside the cut command and has produced no data.
        EXPECT_TRUE(c.MidCommand());
    }
}

}  // namespace
