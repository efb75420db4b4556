# SPDX-License-Identifier: MIT
# fish completion for Vorelt and vorelt (this file under both names, each loaded for its own
# command): one option at most, no file names.
set -l command (string replace -r '^.*/(.*)\.fish$' '$1' -- (status current-filename))
set -l first 'test (count (commandline -opc)) -eq 1'
complete -c $command -f
complete -c $command -n $first -l next -d '今すぐ次の壁紙に変更する'
complete -c $command -n $first -l previous -d '前に表示した壁紙に戻す'
complete -c $command -n $first -l exclude -d '今の壁紙を二度と表示しない'
complete -c $command -n $first -l pause -d '一定時間ごとの変更を一時停止する'
complete -c $command -n $first -l resume -d '一定時間ごとの変更を再開する'
complete -c $command -n $first -l panic -d 'パニックモード用の壁紙を表示する'
complete -c $command -n $first -l show -d 'メインウィンドウを表示する'
complete -c $command -n $first -l settings -d 'その他の設定を開く'
complete -c $command -n $first -l browse -d '壁紙の一覧を開く'
complete -c $command -n $first -l quit -d '常駐しているプログラムを終了する'
complete -c $command -n $first -l help -d '使い方を表示する'
complete -c $command -n $first -l version -d 'バージョンを表示する'
