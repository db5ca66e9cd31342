// The tutor's record lines, stamped by the device.
#include "kit/activity_record.h"

#include <algorithm>
#include <cstdio>

#include "kit/cp437.h"

namespace kit {

namespace {

// Leading zeros give each field a fixed width, so dates and times sort correctly as text.
void stamp(record::row& row, const clock_reading& t) {
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    row.date = date;
    row.time = time;
}

void append(const record::row& row) {
    // The table is left alone, not even locked: the pupil never waits for a record.
    current_device().store().append_record(record::line_of(row), activity_record_header);
}

}  // namespace

record::row activity_row(const activity_record& record) {
    record::row row;
    stamp(row, record.when);
    row.name = cp437_to_utf8(record.name);
    row.right = record.right;
    // A score of -1, meaning none, is written as 0, so this column alone cannot tell a game
    // without points from an exercise.
    row.score = record.score >= 0 ? record.score : 0;
    // Clamped while still a long, so the narrowing to int sees only values from 0 to most_seconds;
    // a negative time becomes 0.
    row.seconds = static_cast<int>(std::clamp<long>(record.seconds, 0, record::most_seconds));
    row.kind = activity_kind_word(record.kind);
    row.item = record.item;
    row.asked = record.asked;
    row.helps = record.helps;
    row.account = record.account;
    row.ended = record.left ? "left" : "finished";
    return row;
}

// An answer borrows the columns of an activity: asked holds the problem's number and right is 1 or
// 0. A wrong answer to the game's third problem gives asked 3, right 0 and ended "wrong".
record::row answer_row(const answer_record& answer, const clock_reading& when, const std::string& account) {
    record::row row;
    stamp(row, when);
    row.kind = answer.kind == activity_kind::game   ? record::game_answer
               : answer.kind == activity_kind::quiz ? record::quiz_answer
                                                    : record::exercise_answer;
    row.item = answer.item;
    row.asked = answer.problem;
    row.right = answer.right ? 1 : 0;
    row.ended = answer.right ? "right" : "wrong";
    row.seconds = static_cast<int>(std::clamp<long>(answer.seconds, 0, record::most_seconds));
    row.helps = answer.helps;
    row.account = account;
    row.problem = cp437_to_utf8(answer.shown);
    row.answer = cp437_to_utf8(answer.typed);
    return row;
}

std::string activity_record_line(const activity_record& record) { return record::line_of(activity_row(record)); }

// Takes a copy, since the device's time and account overwrite whatever the caller put in those two
// fields.
void note_activity(activity_record record) {
    device& machine = current_device();
    record.when = machine.now();
    record.account = machine.account_name();
    append(activity_row(record));
}

void note_answer(const answer_record& answer) {
    device& machine = current_device();
    append(answer_row(answer, machine.now(), machine.account_name()));
}

const char* activity_kind_word(activity_kind kind) {
    switch (kind) {
        case activity_kind::exercise:
            return "exercise";
        case activity_kind::quiz:
            return "quiz";
        case activity_kind::game:
            break;
    }
    // Also serves a value outside the enumeration, so the result is never null.
    return "game";
}

}  // namespace kit
