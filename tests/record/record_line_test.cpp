// The record's line: what the tutor writes reads back as the same row, and
// what it can never write is refused with the reason.
#include "record/record_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lines at the edges of what the tutor writes, each to be read, written and
// read again as the same row.
const char* const edge_lines[] = {
    "2026-12-24,10:00:00,\"Ada\",14,812,300",                                     // the old six columns
    "2026-12-24,10:00:00,\"Ada\",14,812,300\r\n",                                 // a line end of Windows
    "2026-12-25,09:00:00,\"Ada\",14,980,0,game,,14,0,\"ada\",finished",           // the highest score
    "2026-12-25,09:00:00,\"Ada\",0,0,86400,game,,14,1000,\"ada\",finished",       // nothing right, a day, helps
    "2026-12-25,09:00:00,\"Ada\",3,,41,game,,4,0,\"ada\",left",                   // a game left with Esc
    "2026-12-25,09:00:00,\"'=SUM(A1)\",14,812,94,game,,14,0,\"'@ada\",finished",  // formula guards
    "2026-12-25,09:00:00,\"'''x\",14,812,94,game,,14,0,\"\",finished",            // an apostrophe typed first
    "2026-12-25,09:00:00,\"Zo\xc3\xab, \"\"Z\"\"\",14,812,94,game,,14,0,\"z\xc3\xb6\",finished",  // quotes, UTF-8
    "2000-02-29,23:59:59,\"\",0,,0,exercise,1,0,0,\"\",left",         // a leap day, left at once
    "2026-12-25,09:00:00,\"\",4,,50,exercise,7,4,2,\"bo\",finished",  // exercise 7 has four
    "2026-12-25,09:00:00,\"\",6,,50,exercise,5,6,0,\"bo\",finished",
    "2026-12-25,09:00:00,\"\",11,,60,quiz,,11,0,\"bo\",finished",
    "2026-12-25,09:00:00,\"\",1,,9,answer,3,2,1,\"bo\",right,\"10^3 \xc2\xb7 10^4\",\"7\"",    // an answer
    "2026-12-25,09:00:00,\"\",0,,9,answer,7,4,0,\"bo\",wrong,\"(10^2)^3\",\"\"",               // an empty answer
    "2026-12-25,09:00:00,\"\",1,,3,game answer,7,14,0,\"bo\",right,\"(10^2)^3\",\"6\"",        // the game's last
    "2026-12-25,09:00:00,\"\",0,,5,quiz answer,,11,0,\"bo\",wrong,\"(10^2)^3 equals\",\"2\"",  // the quiz's last
};

}  // namespace

// The list is compared row by row rather than as text, because what comes back may be spelled
// differently: the old six-column line gains its later columns, and entries without a line end get
// one. The check therefore goes text, row, text, row, and the two rows must be equal.
TEST(record_line, every_edge_line_the_tutor_writes_reads_back_the_same_after_writing) {
    for (const char* text : edge_lines) {
        const record::parsed_line read = record::parse_line(text);
        // An empty reason stands for an accepted line. The assertion ends the test at the first
        // refusal, since a row from a refused line would make the later comparisons meaningless.
        ASSERT_EQ(read.reason, "") << text;
        const std::string written = record::line_of(read.line);
        EXPECT_EQ(written.back(), '\n');
        const record::parsed_line again = record::parse_line(written);
        ASSERT_EQ(again.reason, "") << written;
        EXPECT_EQ(again.line, read.line) << text << "\n" << written;
        // The first writing may change the spelling, the second must not: a line already written
        // by line_of is a fixed point of reading and writing.
        EXPECT_EQ(record::line_of(again.line), written) << "a written line is written the same again";
    }
    // Fields as they were typed, the guards taken off.
    EXPECT_EQ(record::parse_line(edge_lines[5]).line.name, "=SUM(A1)");
    // These checks pick their lines by position in edge_lines, so a line inserted above them
    // shifts the numbers used here. In the account '@ada the apostrophe is only the guard and is
    // dropped.
    EXPECT_EQ(record::parse_line(edge_lines[5]).line.account, "@ada");
    // Three apostrophes are stored and two come back: reading takes off one guard and keeps those
    // that were typed.
    EXPECT_EQ(record::parse_line(edge_lines[6]).line.name, "''x");
    EXPECT_EQ(record::parse_line(edge_lines[7]).line.name, "Zo\xc3\xab, \"Z\"");
    // The six-column line has no kind, number asked or ending, so the reader fills them in: a game
    // of 14 questions, finished. Without these defaults old records would no longer count as
    // games.
    const record::row old = record::parse_line(edge_lines[0]).line;
    EXPECT_EQ(old.kind, "game");
    EXPECT_EQ(old.asked, 14);
    EXPECT_EQ(old.ended, "finished");
    // On an answer line the columns after the kind read 3,2,1: item is the exercise, 3, and asked
    // is the place of the question in its run, 2, not a total.
    const record::row answer = record::parse_line(edge_lines[12]).line;
    EXPECT_TRUE(answer.is_answer());
    EXPECT_EQ(answer.item, 3);
    EXPECT_EQ(answer.asked, 2);
    EXPECT_EQ(answer.problem, "10^3 \xc2\xb7 10^4");
    EXPECT_EQ(answer.answer, "7");
}

// Each case names a fragment of the reason it expects, so the wording around the fragment may
// change freely. Where a line breaks more than one rule, the fragment also settles which rule has
// to be reported.
TEST(record_line, a_line_the_tutor_can_never_write_is_refused_with_its_reason) {
    // The line is a std::string because some cases are put together at run time, such as the name
    // of 24 letters and the line of 600 bytes.
    struct refused {
        std::string line;
        const char* reason;  // a part of the reason
    };
    // Many cases sit one step past a value that edge_lines accepts: a score of 981 against 980,
    // 86401 seconds against 86400, question 15 of a game against 14, question 5 of exercise 7
    // against its four. Moving a limit therefore means changing both lists. The dates do the same
    // for leap years: 29 February is taken in 2000 and refused in 2027.
    const std::vector<refused> cases = {
        {"2026-12-25,09:00:00,\"\",5,70,40,exercise,1,6,1,\"ada\",finished", "only a finished game has a score"},
        {"2026-13-25,10:00:00,\"Ada\",14,900,60", "date"},
        {"2026-02-30,10:00:00,\"Ada\",14,900,60", "date"},
        {"2027-02-29,10:00:00,\"Ada\",14,900,60", "date"},
        {"25.12.2026,09:00:00,\"Ada\",14,812,300", "date"},
        {"2026-12-25,24:00:00,\"Ada\",14,900,60", "time"},
        {"2026-12-24,10:00,\"Ada\",14,812,300", "time"},
        {"2026-12-25,09:00:00,\"\",5,,40,exercise,1,6,5000,\"ada\",finished", "helps"},
        {"2026-12-25,10:00:00,\"Ada\",14,981,60", "score"},
        {"2026-12-24,10:00:00,\"Ada\",14,-3,300", "score"},
        {"2026-12-25,10:00:00,\"Ada\",15,900,60", "right answers"},
        {"2026-12-25,10:00:00,\"Ada\",14,900,99999999999", "seconds"},
        {"2026-12-25,10:00:00,\"Ada\",14,900,86401", "seconds"},
        {"2026-12-25,10:00:00,\"Ada,14,900,60", "open quote"},
        {"2026-12-25,10:00:00,\"Ada\",14,900", "fields"},
        {"2026-12-25,09:00:00,\"\",5,,40,exercise,1,6,1,\"ada\"", "fields"},
        {"2026-12-25,10:00:00,\"\",3,,41,exercise,8,4,0,\"\",finished", "exercise is 1 to 7"},
        {"2026-12-25,10:00:00,\"\",5,,41,exercise,7,4,0,\"\",finished", "right answers"},  // exercise 7 has four
        {"2026-12-25,10:00:00,\"\",3,,41,exercise,1,2,0,\"\",finished", "more right answers"},
        {"2026-12-25,10:00:00,\"\",4,,41,exercise,7,4,0,\"\",left", "left with Esc"},
        {"2026-12-25,10:00:00,\"\",3,,41,exercise,1,5,0,\"\",finished", "finished run"},
        {"2026-12-25,10:00:00,\"\",12,,41,quiz,,12,0,\"\",finished", "right answers"},
        {"2026-12-25,10:00:00,\"\",3,,41,quiz,2,11,0,\"\",finished", "no item"},
        {"2026-12-25,10:00:00,\"\",3,,41,drill,1,4,0,\"\",finished", "kind"},
        {"2026-12-25,10:00:00,\"\",3,,41,exercise,1,6,0,\"\",maybe", "finished or left"},
        {"2026-12-25,10:00:00,\"Ada\",3,,41,exercise,1,6,0,\"\",finished", "only a game has a name"},
        {"2026-12-25,10:00:00,\"\",14,900,60,game,,14,0,\"\",finished", "name"},
        {"2026-12-25,10:00:00,\"" + std::string(24, 'a') + "\",14,900,60,game,,14,0,\"\",finished", "name"},
        {"2026-12-25,10:00:00,\"Ada\",14,900,60,game,3,14,0,\"\",finished", "no item"},
        {"2026-12-25,10:00:00,\"Ada\",3,400,41,game,,4,0,\"\",left", "no score"},
        {"2026-12-25,10:00:00,\"\",3,,41,exercise,1,6,0,\"a\x1b]0;x\x07\",finished", "account"},
        {"2026-12-25,10:00:00,\"\",3,,41,exercise,1,6,0,\"a\xff\",finished", "account"},
        {"2026-12-25,09:00:00,\"\",1,,9,answer,3,2,1,\"bo\",right", "14 fields"},
        {"2026-12-25,09:00:00,\"\",1,,9,answer,3,2,1,\"bo\",wrong,\"1\",\"2\"", "right"},
        {"2026-12-25,09:00:00,\"\",2,,9,answer,3,2,1,\"bo\",right,\"1\",\"2\"", "0 or 1"},
        {"2026-12-25,09:00:00,\"\",1,,9,answer,7,5,1,\"bo\",right,\"1\",\"2\"", "past the end of its run"},
        {"2026-12-25,09:00:00,\"\",1,,9,answer,3,2,1,\"bo\",right,\"\",\"2\"", "problem"},
        {"2026-12-25,09:00:00,\"\",3,,41,exercise,1,6,0,\"\",finished,\"1\",\"2\"", "only an answer"},
        {"2026-12-25,09:00:00,\"\",1,,3,game answer,7,15,0,\"bo\",right,\"1\",\"2\"", "past the end"},
        {"2026-12-25,09:00:00,\"\",1,,3,game answer,,3,0,\"bo\",right,\"1\",\"2\"", "exercise is 1 to 7"},
        {"2026-12-25,09:00:00,\"\",1,,3,game answer,2,3,1,\"bo\",right,\"1\",\"2\"", "no help"},
        {"2026-12-25,09:00:00,\"Ada\",1,,3,game answer,2,3,0,\"bo\",right,\"1\",\"2\"", "no name"},
        {"2026-12-25,09:00:00,\"\",1,,3,quiz answer,2,3,0,\"bo\",right,\"q\",\"1\"", "no item"},
        {"2026-12-25,09:00:00,\"\",1,,3,quiz answer,,12,0,\"bo\",right,\"q\",\"1\"", "1 to 11"},
        {"2026-12-25,09:00:00,\"\",1,,3,quiz answer,,2,0,\"bo\",right,\"q\",\"3\"", "1 or 2"},
        {"2026-12-25,09:00:00,\"\",1,,3,quiz answer,,2,2,\"bo\",right,\"q\",\"1\"", "no help"},
        {std::string(600, 'x'), "512 bytes"},
        {"", "fields"},
    };
    for (const refused& c : cases) {
        const record::parsed_line read = record::parse_line(c.line);
        // A line accepted by mistake has an empty reason, in which no fragment is found, so it
        // fails here and again at ok(). The two must agree, since a caller may look at either.
        EXPECT_NE(read.reason.find(c.reason), std::string::npos) << c.line << ": " << read.reason;
        EXPECT_FALSE(read.ok());
    }
}

// Reading and writing have to mirror each other here: quotes inside a field are doubled, and a
// guard put on by csv_text is the one parse_line takes off.
TEST(record_line, a_sheet_field_is_quoted_guarded_and_never_breaks_its_line) {
    EXPECT_EQ(record::csv_text("Ada"), "\"Ada\"");
    EXPECT_EQ(record::csv_text("say \"hi\""), "\"say \"\"hi\"\"\"");
    // A spreadsheet may run a field that begins with =, +, - or @ as a formula, so an apostrophe
    // goes in front. A leading apostrophe is guarded as well: '=1 is written as ''=1, otherwise
    // reading would strip the one that was typed.
    for (const char* formula : {"=1+1", "+1", "-1", "@A1", "'=1"})
        EXPECT_EQ(record::csv_text(formula), std::string("\"'") + formula + "\"") << formula;
    // Replacement goes by character, not by byte. After the b come five marks: for \r, 0x01, 0x7f,
    // the pair C2 85, which is a single control character, and the stray FF. A line feed left in
    // place would split the record's line in two.
    EXPECT_EQ(record::csv_text("a\nb\r\x01\x7f\xc2\x85\xff"), "\"a?b?????\"");
    EXPECT_EQ(record::csv_text("Zo\xc3\xab"), "\"Zo\xc3\xab\"");
    EXPECT_TRUE(record::is_clean_utf8("Zo\xc3\xab \xf0\x9f\x99\x82"));
    // In order: a control character, an overlong form of the slash, a UTF-16 surrogate, a sequence
    // cut short, and a control character that is well-formed UTF-8 in two bytes. Valid encoding
    // alone is thus not enough to be clean.
    for (const char* unclean : {"a\tb", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82", "\xc2\x9b"})
        EXPECT_FALSE(record::is_clean_utf8(unclean)) << unclean;
}

TEST(record_line, a_records_text_is_read_line_by_line_past_headers_and_a_byte_order_mark) {
    // One text mixes all three headers, as a file does that was continued under newer formats. The
    // old and the current header are joined directly to the line after them, so they must bring
    // their own line end.
    const std::string text = std::string(record::utf8_bom) + record::old_header +
                             "2026-12-24,10:00:00,\"Ada\",14,812,300\n" + record::activities_header +
                             "\r\n"
                             "2026-12-25,09:00:00,\"\",6,,50,exercise,5,6,0,\"bo\",finished\n" +
                             record::header + "a line from elsewhere\n";
    const std::vector<record::parsed_line> lines = record::parse_text(text);
    // Three entries: the two rows and the foreign line. Headers and the byte order mark leave no
    // entry, while a line that can't be read stays in the list with ok() false, so that callers
    // can report it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].ok());
    EXPECT_TRUE(lines[1].ok());
    EXPECT_FALSE(lines[2].ok());
    for (const char* header : {record::header, record::activities_header, record::old_header})
        EXPECT_TRUE(record::is_header(header)) << header;
}
