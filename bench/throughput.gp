# Throughput per algorithm, from bench/out/throughput.dat (see bench/report.py).
# gnuplot -e "data='IN.dat'; output='OUT.png'; size='1024'" bench/throughput.gp
set terminal pngcairo size 1000,520 font "sans,11"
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
     ''   using 3 title "coreutils" lc rgb "#ff7f0e", \
     ''   using 4 title "openssl dgst" lc rgb "#2ca02c", \
     ''   using 5 title "libcrypto in memory (8 KiB)" lc rgb "#bbbbbb"
