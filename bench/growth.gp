# One growth curve, from build/bench/CURVE.dat (bench/run.sh): wall time on
# log-log axes, peak RSS beside it.  Columns: x, sumbox's and the peer's
# seconds, sumbox's and the peer's KiB.
# gnuplot -e "data='IN.dat'; output='OUT.png'; what='TITLE'; xlab='X'; peer='PEER'; bytes='1 or empty'" bench/growth.gp
set terminal pngcairo size 900,320 font "sans,9"
set output output
set multiplot layout 1,2 title what
set logscale x
if (bytes ne "") {
  set logscale x 2
  set xtics ()
  do for [e = 10:32:4] {
    set xtics add (sprintf("%d %s", 2 ** (e % 10), e < 20 ? "KiB" : e < 30 ? "MiB" : "GiB") 2.0 ** e)
  }
}
set xlabel xlab
set grid
set key top left
set style data linespoints
set logscale y
set ylabel "wall time (s)"
plot data using 1:2 title "sumbox" pt 7 lc rgb "#1f77b4", '' using 1:3 title peer pt 5 lc rgb "#ff7f0e"
unset logscale y
set yrange [0:*]
set ylabel "peak RSS (MiB)"
plot data using 1:($4 / 1024) title "sumbox" pt 7 lc rgb "#1f77b4", '' using 1:($5 / 1024) title peer pt 5 lc rgb "#ff7f0e"
unset multiplot
