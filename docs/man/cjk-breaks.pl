#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# Japanese text has no blanks to break lines at: let troff break after any kana or kanji,
# but not before the punctuation that must not start a line. Requests (".SH") are left alone.
use strict;
use warnings;
binmode STDIN, ':encoding(UTF-8)';
binmode STDOUT, ':encoding(UTF-8)';
my $cjk = qr/[\x{3041}-\x{30FF}\x{4E00}-\x{9FFF}\x{FF01}-\x{FF5E}\x{3001}-\x{300F}]/;
my $nostart = qr/[\x{3001}\x{3002}\x{FF09}\x{300D}\x{FF1A}\x{30FC}]/; # 、。）」：ー
while (my $line = <STDIN>) {
    $line =~ s/($cjk)(?=$cjk)(?!$nostart)/$1\\:/g unless $line =~ /^[.']/;
    print $line;
}
