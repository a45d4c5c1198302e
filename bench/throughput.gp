# Throughput per algorithm, from build/bench/throughput.dat (bench/run.sh):
# gnuplot -e "data='IN.dat'; output='OUT.png'; size='256'" bench/throughput.gp
set terminal pngcairo size 900,420 font "sans,10"
set output output
set title sprintf("Throughput on one %s MiB page-cached file (MiB/s, higher is faster)", size)
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set datafile missing "-"
set ylabel "MiB/s"
set yrange [0:*]
set grid ytics
set key outside top center horizontal
set xtics nomirror
plot data using 2:xtic(1) title "sumbox" lc rgb "#1f77b4", \
     '' using 3 title "coreutils" lc rgb "#ff7f0e", \
     '' using 4 title "openssl dgst" lc rgb "#2ca02c", \
     '' using 5 title "BusyBox" lc rgb "#9467bd", \
     '' using 6 title "RHash" lc rgb "#8c564b", \
     '' using 7 title "libcrypto in memory" lc rgb "#bbbbbb"
